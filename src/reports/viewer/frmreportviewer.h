#pragma once

#include "platform/ui/form.h"
#include "platform/ui/longaction.h"

#include <optional>

class QFrame;
class QLabel;
class QWidget;
class QPushButton;

namespace ui {
class HtmlView;
}

// "Report Viewer": the one shared viewer of the program's HTML reports. It shows a
// report, prints it, saves a copy, opens a saved report and e-mails it, and deletes
// the temporary file it was handed when it closes.
class frmReportViewer : public ui::Form
{
    Q_OBJECT
public:
    frmReportViewer();

    QFrame *picHeading;
    // "Ovixian Report Viewer" until a page has loaded, then the page's title (empty
    // for a page without one).
    QLabel *lblTitle;
    QPushButton *cmdPrint;
    QPushButton *cmdSave;
    QPushButton *cmdOpen;
    QPushButton *cmdEmail;
    ui::HtmlView *brw;

    // Asks for a saved report ("Select the Report to Open...") and shows it; unloads
    // itself when the dialog is cancelled.
    Q_INVOKABLE void OpenMe();
    // Takes the file over as the viewer's own temporary file, deleted when the viewer
    // closes, and as the file that Save copies. It does not show it: the caller makes
    // brw navigate to it. A file handed over before is deleted as soon as brw no longer
    // reads it (its next page loaded, a print of it ended): the files are in the data
    // folder, on a network share the server's disk, and a viewer left open all day would
    // otherwise leave a page there each time it shows another (a big grid is 200 MB).
    Q_INVOKABLE void SetTempFile(const QString &FilePath);
    // The file that Save copies.
    Q_INVOKABLE void SetLocalFile(const QString &LocalPath);
    // Gives the keyboard focus to the page, so that it scrolls with the keys.
    Q_INVOKABLE void SetFocusToBrowser();
    // A page is about to be written at the path: the buttons go off until it is handed
    // over whole, the page shown stays until its first part comes, and a viewer that
    // shows nothing yet shows an empty page (its web engine's side made meanwhile).
    void AwaitPage(const QString &path);
    // Shows the first part of a page still being written (its text a document of its
    // own); the buttons stay off until the page is handed over whole.
    void ShowFirstPart(const QString &path, const QByteArray &text);
    // The page awaited, or whose first part is on show, will not come (it was stopped or
    // failed): the page shown before stays or comes back, or the viewer goes when there
    // was none.
    void DropFirstPart(const QString &path);
    // The whole page has come: the buttons are on again.
    void EndFirstPart();
    // The page whose first part is on show, empty when none.
    QString FirstPartFile() const { return m_firstPartFile; }

    // "Print this Report": the printer chosen (a PDF file too), then the page on it, as a
    // long action: the buttons are off until the print has ended, and a print that fails
    // says so. Closing the viewer (or the program) meanwhile stops the print and the
    // viewer closes once it has ended: a page printed in pieces stops before its next
    // piece, writes nothing and says that the print was stopped; a page with the printer
    // already is printed whole.
    void cmdPrint_Click();
    // "Save this Report": a copy of the file shown, under the name chosen.
    void cmdSave_Click();
    // "Open a Saved Report".
    void cmdOpen_Click();
    // "Email this Report": the shared e-mail window with the report attached.
    void cmdEmail_Click();

    // The temporary file the viewer owns (empty when none).
    QString TempFile() const { return m_tempFile; }
    // Whether the viewer owns the file: its temporary file, or one it let go that brw
    // still reads.
    bool HoldsFile(const QString &path) const;
    // The file that Save copies (empty when none).
    QString LocalFile() const { return m_localFile; }
    // Opens at a size a page can be read at.
    QSize sizeHint() const override { return {800, 600}; }

protected:
    void onUnload(ui::CloseReason reason, bool &cancel) override;

private:
    // The open dialog; false when it was cancelled.
    bool openSaved();
    void showTitle();
    void printed(bool ok);
    // The temporary file is no longer the page shown: it goes once brw lets it go.
    void letGoTempFile();
    // Deletes the files let go that brw no longer reads (all of them, at once, when it reads
    // none).
    void deleteLetGo(bool all = false);

    QString m_tempFile;
    // Temporary files handed over before and not yet deleted.
    QStringList m_letGo;
    QString m_localFile;
    // The print under way.
    std::optional<ui::LongAction> m_print;
    QString m_firstPartFile;
    // The page awaited (its first part shown or not yet), empty when none.
    QString m_awaitedFile;
};

namespace Global {
// A new temporary report file's path: the data folder, "/temp", four pairs of a
// random lower-case letter and digit, ".htm" ("/data/tempk3b0x9q2.htm"). A name
// that a file already has (written by another workstation sharing the folder) is
// drawn again. Nothing is created.
QString TempReportFile();
// Starts the names' random sequence afresh from a seed, so that tests draw known
// names.
void SeedTempReportFileNames(quint32 seed);
} // namespace Global

namespace mReports {
// A new temporary report file's path as Global::TempReportFile() names it, with
// the ".htm" extension or without it.
QString GetTempReportFileName(bool withExtension);
// Writes `bytes` as the whole of the report file at `path` (a name Global::TempReportFile
// gave): every byte written, or the file removed and vb::FileNotWritten raised (the file named
// with the system's reason), so that a page cut short by a full disk is never shown as the page.
void WriteReportFile(const QString &path, const QByteArray &bytes);
// Hands a finished, closed HTML file to the one shared report viewer: the viewer
// shows it, takes it over and deletes it when it shows another or closes.
void ShowReportFile(const QString &path);
// At the program's end: deletes the temporary report files this program was given
// names for (Global::TempReportFile) that are still there, except those a window still
// holds (the viewer, the e-mail window: os::holdFile; each lets go as it closes).
void DeleteLeftReportFiles();
// The shared viewer made (when it was not) and shown for a page about to be written
// (frmReportViewer::AwaitPage); the first part of the page, shown in it once written;
// and the withdrawal of both when the page will not come.
QWidget *AwaitReport(const QString &path);
void ShowFirstPartOfReport(const QString &path, const QByteArray &text);
void DropFirstPartOfReport(const QString &path);
} // namespace mReports
