#pragma once

#include "platform/ui/printers.h"

#include <QPdfDocument>
#include <QPrinterInfo>
#include <QString>

// The program's default printer for a test: a PDF printer of a fixed file, current
// while the object lives (on a machine without installed printers, where the
// default printer is the current one). A file in a missing folder is a printer
// that cannot be printed on.
class PdfPrintTarget
{
public:
    explicit PdfPrintTarget(const QString &path)
    {
        ui::Printers::addPdfPrinter(name(), path);
        ui::Printers::setCurrent(name());
    }
    ~PdfPrintTarget() { ui::Printers::addPdfPrinter(name(), {}); }
    static QString name() { return QStringLiteral("Forms PDF"); }
    static bool machineHasPrinters() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

    // The pages and the text of the printed file; -1 pages when there is none.
    static int pages(const QString &path)
    {
        QPdfDocument doc;
        return doc.load(path) == QPdfDocument::Error::None ? doc.pageCount() : -1;
    }
    static QString text(const QString &path)
    {
        QPdfDocument doc;
        if (doc.load(path) != QPdfDocument::Error::None || doc.pageCount() < 1)
            return {};
        return doc.getAllText(0).text();
    }
};
