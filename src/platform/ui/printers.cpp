#include "printers.h"

#include "dialogs.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/wholefile.h"
#include "platform/vb/error.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QWidget>

namespace ui {

namespace {
QString &chosen()
{
    static QString name;
    return name;
}

// The PDF printers the program added: name and file.
QList<QPair<QString, QString>> &pdfPrinters()
{
    static QList<QPair<QString, QString>> printers;
    return printers;
}

QString pdfPrinterFile(const QString &name)
{
    for (const auto &[printer, path] : pdfPrinters()) {
        if (printer == name)
            return path;
    }
    return {};
}
} // namespace

QString Printers::saveAsPdfName()
{
    return QStringLiteral("Save as PDF\u2026");
}

void Printers::addPdfPrinter(const QString &name, const QString &path)
{
    auto &printers = pdfPrinters();
    printers.removeIf([&name](const auto &p) { return p.first == name; });
    if (!path.isEmpty())
        printers.append({name, path});
}

QStringList Printers::names()
{
    QStringList all = QPrinterInfo::availablePrinterNames();
    for (const auto &printer : std::as_const(pdfPrinters()))
        all << printer.first;
    return all << saveAsPdfName();
}

QString Printers::defaultName()
{
    return QPrinterInfo::defaultPrinterName();
}

QString Printers::currentName()
{
    if (!chosen().isEmpty() && names().contains(chosen()))
        return chosen();
    const QString d = defaultName();
    if (!d.isEmpty())
        return d;
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    return installed.isEmpty() ? saveAsPdfName() : installed.first();
}

bool Printers::setCurrent(const QString &name)
{
    if (!names().contains(name))
        return false;
    chosen() = name;
    return true;
}

QString Printers::pdfFileName(const QString &title)
{
    QString name;
    for (const QChar c : title) {
        if (c == QLatin1Char('/'))
            name += QLatin1Char('-');
        else if (c.category() == QChar::Other_Control)
            name += QLatin1Char(' ');
        else
            name += c;
    }
    name = name.simplified();
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.size() > 120)
        name = name.left(name.at(119).isHighSurrogate() ? 119 : 120).trimmed();
    // A file's name holds at most 255 bytes: letters of three or four bytes each could
    // make 120 of them too long a name for the file to be written.
    while (name.toUtf8().size() > 255 - 4) {
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
        name = name.trimmed();
    }
    return (name.isEmpty() ? QStringLiteral("Document") : name) + QStringLiteral(".pdf");
}

std::unique_ptr<QPrinter> Printers::open(const QString &name, const QString &title)
{
    const QString target = name.isEmpty() ? currentName() : name;
    if (target == saveAsPdfName()) {
        const QString path = Dialogs::saveFile(
            QStringLiteral("Save as PDF"), QStringLiteral("PDF Files (*.pdf)|*.pdf"),
            QDir(os::Folders::documents()).filePath(pdfFileName(title)));
        if (path.isEmpty())
            return nullptr;
        return pdfFile(path);
    }
    if (const QString path = pdfPrinterFile(target); !path.isEmpty())
        return pdfFile(path);
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    if (installed.isEmpty())
        throw vb::Error(vb::err::PrinterDriverProblem);
    if (!installed.contains(target))
        throw vb::Error(vb::err::PrinterError);
    auto printer =
        std::make_unique<QPrinter>(QPrinterInfo::printerInfo(target), QPrinter::HighResolution);
    if (!printer->isValid())
        throw vb::Error(vb::err::PrinterError);
    return printer;
}

std::unique_ptr<QPrinter> Printers::pdfFile(const QString &path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(os::checkedPath(path));
    return printer;
}

bool Printers::printWidget(QWidget *window, const QString &printerName, const QString &title)
{
    auto printer = open(printerName, title.isEmpty() && window ? window->windowTitle() : title);
    if (!printer)
        return false;
    printWidget(window, *printer);
    return true;
}

void Printers::printWidget(QWidget *window, QPrinter &printer)
{
    if (!window)
        throw vb::Error(vb::err::ObjectVariableNotSet);
    // Recorded first: drawn straight onto a printer a window is turned into a picture
    // of pixels, while a recording replays its texts as texts. The page is addressed
    // at the window's own resolution, the one its fonts were measured at, so texts
    // keep their sizes against the window's places.
    QPicture recording;
    {
        QPainter recorder(&recording);
        window->render(&recorder, QPoint(), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    printer.setResolution(window->logicalDpiY());
    // A PDF file is written beside its name and put there whole once written: a print that
    // fails leaves the file that was there as it was.
    const QString path =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    const QString partial = path.isEmpty() ? QString() : os::partialNameFor(path);
    if (!partial.isEmpty())
        printer.setOutputFileName(os::checkedPath(partial));
    auto unfinished = qScopeGuard([&] {
        if (partial.isEmpty())
            return;
        try {
            printer.setOutputFileName(os::checkedPath(path));
            QFile::remove(os::checkedPath(partial));
        } catch (...) {
            // Names checked as the print began: nothing to tell on the way out.
        }
    });
    QPainter painter;
    if (!painter.begin(&printer)) {
        // A PDF file that cannot be written is no printer fault: its name says what failed.
        if (printer.outputFormat() == QPrinter::PdfFormat)
            throw vb::Error(vb::err::PermissionDenied,
                            QStringLiteral("The PDF file \"%1\" could not be written (the folder "
                                           "is missing or may not be written to); nothing was "
                                           "printed")
                                .arg(QDir::toNativeSeparators(path)));
        throw vb::Error(vb::err::PrinterError);
    }
    const QRect page = painter.viewport();
    const QSize size = window->size();
    // At the window's size where it fits, otherwise shrunk to the page with its
    // proportions kept.
    double scale = 1;
    if (size.width() > page.width() || size.height() > page.height())
        scale = qMin(page.width() / double(size.width()), page.height() / double(size.height()));
    painter.translate(page.topLeft());
    painter.scale(scale, scale);
    painter.drawPicture(0, 0, recording);
    if (!painter.end())
        throw vb::Error(vb::err::PrinterError);
    // The PDF writer does not tell a failure of its last bytes (a full disk): a whole PDF
    // file ends with its end-of-file marker. One cut short goes, and the print has failed.
    if (!partial.isEmpty()) {
        QFile file(os::checkedPath(partial));
        const qint64 size = file.size();
        const QByteArray end = "%%EOF\n";
        const bool whole = file.open(QIODevice::ReadOnly) && size >= end.size() &&
                           file.seek(size - end.size()) && file.read(end.size()) == end;
        file.close();
        // The PDF writer tells no reason for a file cut short; putting it at its name does.
        QString why;
        if (!whole || !os::placeWholeFile(partial, path, &why)) {
            if (why.isEmpty())
                why = QStringLiteral("the disk may be full");
            throw vb::Error(75, QStringLiteral("The PDF file \"%1\" could not be written whole "
                                               "(%2); nothing was printed")
                                    .arg(QDir::toNativeSeparators(path), why));
        }
    }
}

} // namespace ui
