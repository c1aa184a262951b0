#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;
class QWidget;

namespace ui {

// The installed printers and the program's current printer (the system's default
// until the program chooses another), and printing a window as it stands.
// Besides the installed printers there are printers that write a PDF file: "Save as
// PDF…", which asks for the file each time it prints (proposing the document's title
// in the user's documents folder), offered wherever a printer is chosen and used
// wherever the default is wanted and none is installed; and PDF printers of a fixed
// file added by the program (addPdfPrinter).
// Errors: 484 when no printer is installed and an installed one is asked for, 482
// when the printer named cannot be found or cannot be printed on.
class Printers
{
public:
    // The name of the printer that asks for a PDF file: "Save as PDF…".
    static QString saveAsPdfName();
    // A printer of that name that writes a PDF file at the path (replacing the file);
    // an empty path removes it.
    static void addPdfPrinter(const QString &name, const QString &path);

    // The installed printers, then the PDF printers added, then "Save as PDF…".
    static QStringList names();
    // The system's default printer, or the empty text when there is none.
    static QString defaultName();
    // The program's current printer: the one set, while there is one of that name,
    // else the default, else the first installed, else "Save as PDF…". Never empty:
    // a machine without a printer still prints, to a PDF file.
    static QString currentName();
    // Makes the printer of exactly that name the current one; gives false (and keeps
    // the current one) when none has that name.
    static bool setCurrent(const QString &name);

    // A printer set up for the named printer, the current one when the name is empty.
    // "Save as PDF…" asks for the file first ("Save as PDF"), proposing the file
    // pdfFileName(title) in the documents folder; nullptr when that is cancelled.
    static std::unique_ptr<QPrinter> open(const QString &name = {}, const QString &title = {});
    // A printer that writes a PDF file at the path (replacing the file). The data file in
    // use, by any name, is refused (error 70, os::checkedPath), so "Save as PDF…" and the
    // PDF printers refuse it too, before the printer opens anything.
    static std::unique_ptr<QPrinter> pdfFile(const QString &path);
    // The PDF file proposed for a document of that title: the title with each "/"
    // made "-" and each control character a blank, its blanks simplified, cut to 120
    // characters (and to fewer when their UTF-8 would make the file's name longer than
    // 255 bytes), then ".pdf" (not doubled when the title ends in it); "Document.pdf"
    // for a title left empty.
    static QString pdfFileName(const QString &title);

    // Prints the window as it stands, drawn onto one page (shrunk to fit); false when
    // the user cancelled the choice of a PDF file. A PDF file asked for is proposed
    // under the title, the window's own title when none is given.
    static bool printWidget(QWidget *window, const QString &printerName = {},
                            const QString &title = {});
    static void printWidget(QWidget *window, QPrinter &printer);
};

} // namespace ui
