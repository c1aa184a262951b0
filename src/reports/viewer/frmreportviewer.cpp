#include "frmreportviewer.h"

#include "core/centresettings.h"
#include "core/emailwindow.h"
#include "core/errorinfo.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/ownedfiles.h"
#include "platform/os/wholefile.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/pdfmerge.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/error.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

const QString HtmlFilter = QStringLiteral("HTML Files (*.htm)|*.htm");
const QString Untitled = QStringLiteral("Ovixian Report Viewer");

// Copies the report file over the chosen one (replacing it). When it cannot: 53 with nothing
// to copy, else the folder or the file named with the system's reason (76, 75).
void copyReport(const QString &from, const QString &to)
{
    if (from.isEmpty() || !QFileInfo::exists(from))
        throw vb::Error(vb::err::FileNotFound);
    const QFileInfo target(os::checkedPath(to));
    if (target.exists() && target.canonicalFilePath() == QFileInfo(from).canonicalFilePath())
        return;
    if (const QString folder = target.absolutePath(); !QFileInfo(folder).isDir())
        throw vb::FolderNotFound(folder, os::Folders::whyMissing(folder));
    // Renamed over a file there once whole, never removed first.
    if (QString why; !os::copyWholeFile(from, to, &why))
        throw vb::FileNotWritten(to, why);
}

} // namespace

frmReportViewer::frmReportViewer()
{
    setCaption(QStringLiteral("Report Viewer"));
    picHeading = new QFrame(this);
    picHeading->setObjectName(QStringLiteral("picHeading"));
    picHeading->setStyleSheet(QStringLiteral("#picHeading { background: #0b4f8a; }"));
    lblTitle = new QLabel(Untitled, picHeading);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText);
    lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblTitle->setFont(titleFont);
    cmdPrint = ui::namedButton(QStringLiteral("Print this Report"), QStringLiteral("cmdPrint"),
                               picHeading);
    cmdSave =
        ui::namedButton(QStringLiteral("Save this Report"), QStringLiteral("cmdSave"), picHeading);
    cmdOpen = ui::namedButton(QStringLiteral("Open a Saved Report"), QStringLiteral("cmdOpen"),
                              picHeading);
    cmdEmail = ui::namedButton(QStringLiteral("Email this Report"), QStringLiteral("cmdEmail"),
                               picHeading);
    // The e-mail window comes with the correspondence; until then there is none to open.
    cmdEmail->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmEmail")));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdPrint, cmdSave, cmdOpen, cmdEmail})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *heading = new QVBoxLayout(picHeading);
    heading->addWidget(lblTitle);
    heading->addLayout(buttons);

    // The view the warm-up left ready, its renderer up: a new view would start its own.
    brw = ui::HtmlView::takeSpare(this);
    if (!brw)
        brw = new ui::HtmlView(this);
    brw->setObjectName(QStringLiteral("brw"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picHeading);
    layout->addWidget(brw, 1);
    resize(800, 600);

    connect(brw, &ui::HtmlView::loadFinished, this, &frmReportViewer::showTitle);
    connect(brw, &ui::HtmlView::printFinished, this, &frmReportViewer::printed);
    // A page let go is deleted once the engine has moved on from it.
    connect(brw, &ui::HtmlView::loadFinished, this, [this] { deleteLetGo(); });
    connect(brw, &ui::HtmlView::printFinished, this, [this] { deleteLetGo(); });
    connect(cmdPrint, &QPushButton::clicked, this, &frmReportViewer::cmdPrint_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmReportViewer::cmdSave_Click);
    connect(cmdOpen, &QPushButton::clicked, this, &frmReportViewer::cmdOpen_Click);
    connect(cmdEmail, &QPushButton::clicked, this, &frmReportViewer::cmdEmail_Click);
}

void frmReportViewer::showTitle()
{
    // The empty page shown while a page is awaited leaves the title as it was.
    if (!m_awaitedFile.isEmpty() && m_firstPartFile.isEmpty())
        return;
    // A page without a title element gives its address as its title: no title.
    QString title = brw->title();
    const QUrl url = brw->url();
    if (title == url.toString() || title == url.toDisplayString() ||
        title == url.toString(QUrl::PreferLocalFile) || title == url.fileName())
        title.clear();
    lblTitle->setText(title);
}

bool frmReportViewer::openSaved()
{
    const QString path =
        ui::Dialogs::openFile(QStringLiteral("Select the Report to Open..."), HtmlFilter);
    if (path.isEmpty())
        return false;
    // The page would be read with a descriptor of its own, closed again: never the data file.
    if (os::isOpenDataFile(path)) {
        ui::Dialogs::msgBox(os::openDataFileRefusal(path), ui::vbOKOnly | ui::vbExclamation,
                            QStringLiteral("Oops!"));
        return false;
    }
    SetLocalFile(path);
    brw->navigate(path);
    return true;
}

void frmReportViewer::OpenMe()
{
    if (!openSaved())
        unload();
}

void frmReportViewer::cmdOpen_Click()
{
    openSaved();
}

void frmReportViewer::SetTempFile(const QString &FilePath)
{
    const QString file = QFileInfo(FilePath).absoluteFilePath();
    // The same file handed over again stays the viewer's, and one let go comes back.
    m_letGo.removeIf([&file](const QString &f) { return QFileInfo(f).absoluteFilePath() == file; });
    if (!m_tempFile.isEmpty() && QFileInfo(m_tempFile).absoluteFilePath() != file)
        letGoTempFile();
    m_tempFile = FilePath;
    // Held by the viewer: the e-mail window may hold it too, and keeps it when the viewer
    // lets go (os::letGoFile deletes it with the last).
    os::holdFile(FilePath, this);
    SetLocalFile(FilePath);
}

void frmReportViewer::letGoTempFile()
{
    if (m_tempFile.isEmpty())
        return;
    m_letGo.append(std::exchange(m_tempFile, QString()));
    // While the page that replaces it is on its way to the engine, it goes once that has
    // loaded (handing it over to be deleted wakes another thread, which took its time from
    // the new page's hand-over and load).
    if (!brw->isBusy())
        deleteLetGo();
}

void frmReportViewer::deleteLetGo(bool all)
{
    // Not while the engine may still read one: the page that replaces it loads first, and
    // a print of it ends. One that cannot be deleted now is tried again later; one the
    // e-mail window holds stays for it. While the viewer stays, a page goes on a thread of
    // its own (os::removeFileAside): deleting a big page holds the file system a tenth of a
    // second or more, and the page that replaces it is on its way meanwhile.
    m_letGo.removeIf([this, all](const QString &file) {
        if (!all && brw->holdsFile(file))
            return false;
        return os::letGoFile(file, this, !all);
    });
}

bool frmReportViewer::HoldsFile(const QString &path) const
{
    const QString file = QFileInfo(path).absoluteFilePath();
    const auto same = [&file](const QString &f) { return QFileInfo(f).absoluteFilePath() == file; };
    return (!m_tempFile.isEmpty() && same(m_tempFile)) ||
           std::any_of(m_letGo.cbegin(), m_letGo.cend(), same);
}

void frmReportViewer::SetLocalFile(const QString &LocalPath)
{
    m_localFile = LocalPath;
}

void frmReportViewer::SetFocusToBrowser()
{
    QWidget *page = brw->pageWidget();
    if (brw->isShowingPdf() || !page)
        brw->setFocus();
    else
        page->setFocus();
}

void frmReportViewer::AwaitPage(const QString &path)
{
    m_awaitedFile = path;
    // Print, Save, Open and E-mail wait for the whole page.
    picHeading->setEnabled(false);
    brw->prepareFor(path);
}

void frmReportViewer::ShowFirstPart(const QString &path, const QByteArray &text)
{
    m_awaitedFile = path;
    m_firstPartFile = path;
    // Print, Save, Open and E-mail wait for the whole page.
    picHeading->setEnabled(false);
    brw->showFirstPart(path, text);
}

void frmReportViewer::EndFirstPart()
{
    m_awaitedFile.clear();
    m_firstPartFile.clear();
    picHeading->setEnabled(true);
}

void frmReportViewer::DropFirstPart(const QString &path)
{
    if (m_awaitedFile.isEmpty() || m_awaitedFile != path)
        return;
    const bool partShown = !m_firstPartFile.isEmpty();
    m_awaitedFile.clear();
    m_firstPartFile.clear();
    picHeading->setEnabled(true);
    if (m_localFile.isEmpty() || !QFileInfo::exists(m_localFile)) {
        unload();
        return;
    }
    // The page shown before stays, or comes back in place of the first part.
    if (partShown)
        brw->navigate(m_localFile);
}

void frmReportViewer::cmdPrint_Click()
{
    // One print at a time: a second would take the printer from under the first.
    if (ui::LongAction::isRunning(this))
        return;
    m_print.emplace(this);
    // Paging through the page shown goes on: the print has its own copy.
    for (QPushButton *b : brw->findChildren<QPushButton *>())
        m_print->keep(b);
    m_print->onStop([this] { brw->stopPrint(); });
    const QString printer = ui::Dialogs::choosePrinter(QStringLiteral("Print"));
    // Closed while the dialog was open: nothing to print.
    if (printer.isEmpty() || m_print->stopRequested()) {
        m_print.reset();
        return;
    }
    bool sent = false;
    try {
        sent = brw->print(printer);
        // Closed while a PDF file was asked for.
        if (sent && m_print && m_print->stopRequested())
            brw->stopPrint();
    } catch (...) {
        // The data file in use refused as the PDF file is told as the other targets it
        // refuses are; any other failure with its number.
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(error.number == vb::err::PermissionDenied
                                ? error.description
                                : error.description + QStringLiteral(" (Err#") +
                                      QString::number(error.number) + QLatin1Char(')'),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
    }
    // A print that ended at once (refused, or the PDF pane's) has ended the action.
    if (!sent)
        m_print.reset();
}

void frmReportViewer::printed(bool ok)
{
    if (brw->printStopped())
        ui::Dialogs::msgBox(QStringLiteral("The print was stopped before it was finished: "
                                           "nothing was printed to ") +
                                brw->printTarget() + QLatin1Char('.'),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
    else if (!ok && os::isOpenDataFile(brw->printTarget()))
        ui::Dialogs::msgBox(os::openDataFileRefusal(brw->printTarget()),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
    else if (!ok) {
        // Why, when it is known: the library that joins the print's pieces could not be
        // loaded.
        const QString why = ui::PdfLibraryFailure();
        ui::Dialogs::msgBox(QStringLiteral("The report could not be printed to ") +
                                brw->printTarget() + QLatin1Char('.') +
                                (why.isEmpty() ? QString() : QStringLiteral("\r\n") + why),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
    }
    // The end of the action: a close asked for meanwhile goes ahead now.
    m_print.reset();
}

void frmReportViewer::cmdSave_Click()
{
    try {
        // The title is proposed as one file's name: a "/" in it (Invoice / Statement)
        // would make the dialog take what precedes it for a folder.
        const QString target = ui::Dialogs::saveFile(
            QStringLiteral("Save Report As"), HtmlFilter,
            QString(lblTitle->text()).replace(QLatin1Char('/'), QLatin1Char('-')));
        if (target.isEmpty())
            return;
        if (os::isOpenDataFile(target)) {
            ui::Dialogs::msgBox(os::openDataFileRefusal(target), ui::vbOKOnly | ui::vbExclamation,
                                QStringLiteral("Oops!"));
            return;
        }
        copyReport(m_localFile, target);
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        // Which file or folder, and why, on a line of its own.
        ui::Dialogs::msgBox(QStringLiteral("An error occurred while saving the file. The file "
                                           "might not have been saved correctly. (Err#") +
                                QString::number(error.number) + QStringLiteral(")\r\n") +
                                error.description,
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

void frmReportViewer::cmdEmail_Click()
{
    // The page shown, as a path on this machine.
    const QUrl url = brw->url();
    const QString attachment = url.isLocalFile()
                                   ? os::localPathOf(url)
                                   : url.toString().remove(QStringLiteral("file:///"));
    // A page of the program's own making goes to the e-mail window with it: the window
    // holds it until the message has gone or it closes, whatever the viewer shows meanwhile.
    core::EmailReport(attachment, lblTitle->text(), HoldsFile(attachment));
}

void frmReportViewer::onUnload(ui::CloseReason, bool &)
{
    deleteLetGo(true);
    if (m_tempFile.isEmpty())
        return;
    // A page the e-mail window holds stays for it.
    if (!os::letGoFile(m_tempFile, this))
        ui::Dialogs::msgBox(QStringLiteral("An error occurred while clearing the temporary file."),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
    m_tempFile.clear();
}

namespace Global {

namespace {
QRandomGenerator &tempNames()
{
    static QRandomGenerator random(QRandomGenerator::global()->generate());
    return random;
}

// The names given out, deleted at the program's end when their files are still there.
QMutex namesGivenLock;
QStringList &namesGiven()
{
    static QStringList names;
    return names;
}
} // namespace

void SeedTempReportFileNames(quint32 seed)
{
    tempNames().seed(seed);
}

QString TempReportFile()
{
    const QString name =
        os::ownedFileName(Global::CentreSettings().DataFilesDirectory(), QStringLiteral("temp"),
                          QStringLiteral(".htm"), &tempNames());
    const QMutexLocker lock(&namesGivenLock);
    namesGiven().append(name);
    return name;
}

} // namespace Global

namespace mReports {

QString GetTempReportFileName(bool withExtension)
{
    QString name = Global::TempReportFile();
    if (!withExtension)
        name.chop(4);
    return name;
}

void WriteReportFile(const QString &path, const QByteArray &bytes)
{
    QFile file(os::checkedPath(path));
    // Unbuffered: a failure is seen at the write, not at a later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw vb::FileNotWritten(file);
    if (!os::writeEvery(file, bytes)) {
        const vb::Error failure = vb::FileNotWritten(file);
        file.close();
        QFile::remove(os::checkedPath(path));
        throw failure;
    }
}

void ShowReportFile(const QString &path)
{
    auto *viewer = ui::Forms::shared<frmReportViewer>();
    viewer->EndFirstPart();
    viewer->brw->navigate(path);
    viewer->SetTempFile(path);
    viewer->showForm();
}

QWidget *AwaitReport(const QString &path)
{
    auto *viewer = ui::Forms::shared<frmReportViewer>();
    viewer->AwaitPage(path);
    viewer->showForm();
    return viewer;
}

void ShowFirstPartOfReport(const QString &path, const QByteArray &text)
{
    auto *viewer = ui::Forms::shared<frmReportViewer>();
    viewer->ShowFirstPart(path, text);
    viewer->showForm();
}

void DeleteLeftReportFiles()
{
    os::waitForFilesRemovedAside();
    QStringList names;
    {
        const QMutexLocker lock(&Global::namesGivenLock);
        names = std::exchange(Global::namesGiven(), {});
    }
    for (const QString &name : std::as_const(names)) {
        if (os::isFileHeld(name)) {
            const QMutexLocker lock(&Global::namesGivenLock);
            Global::namesGiven().append(name);
            continue;
        }
        if (QFileInfo::exists(name)) {
            QFile::setPermissions(name, QFile::permissions(name) | QFile::WriteOwner);
            QFile::remove(name);
        }
    }
}

void DropFirstPartOfReport(const QString &path)
{
    if (auto *viewer =
            qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer"))))
        viewer->DropFirstPart(path);
}

} // namespace mReports
