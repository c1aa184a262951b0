/*
 * Imports general ledger accounts and then tax codes from two text files, either of which may be
 * left out. Command1_Click holds one LongAction across both imports and passes it down to
 * runImport, which reads the file and gives its text to an imodMoney import function. That
 * function calls back with its progress; the callback updates the progress window, lets events run
 * and answers whether to go on. The result comes back as an ImportResult, is told in message boxes
 * and is reduced to a Ran value, which decides whether the window closes and whether the second
 * import runs.
 */
#include "frmimportmyob.h"

#include "core/errorinfo.h"
#include "core/listfillers.h"
#include "core/textdecode.h"
#include "core/workingwindow.h"
#include "money/accountsimport.h"
#include "platform/os/datafileguard.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/labels.h"
#include "platform/ui/longaction.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/format.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Oops = QStringLiteral("Oops!");
const QString InvalidFormat =
    QStringLiteral("Your file format is invalid. Please check your MYOB output file.");

// The file's text; nothing when it cannot be read.
std::optional<QString> readFile(const QString &path)
{
    // A file that opens but is empty is not the same as one that cannot be opened: only the latter
    // gives nullopt, so an empty file still reaches the import function.
    QFile file(os::checkedPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return core::DecodeText(file.readAll());
}

// The program's progress window ("frmLoadUp") while one import runs: its step line
// counts the records of the file read so far. It goes when the import ends.
class ImportProgressWindow
{
public:
    // The window is found by name and may be missing; each method then does nothing and the import
    // runs without a progress display.
    explicit ImportProgressWindow(const QString &process)
        : m_window(ui::LoadWindowByName(QStringLiteral("frmLoadUp")))
    {
        if (!m_window)
            return;
        ui::callByName(
            m_window, QStringLiteral("LoadUp"),
            {QStringLiteral("Import from MYOB"), process,
             QStringLiteral("Please wait while the records of your file are imported.")});
        m_window->showForm();
    }
    ~ImportProgressWindow()
    {
        if (m_window)
            m_window->unload(ui::CloseReason::Code);
    }
    // A copy would unload the same window a second time from its own destructor, so copying is
    // ruled out.
    ImportProgressWindow(const ImportProgressWindow &) = delete;
    ImportProgressWindow &operator=(const ImportProgressWindow &) = delete;

    void show(qint32 done, qint32 total)
    {
        // Looked up afresh on each call because events run between calls and the window may have
        // gone; the QPointer is null by then.
        QLabel *step =
            m_window ? m_window->findChild<QLabel *>(QStringLiteral("lblCurrent")) : nullptr;
        if (!step)
            return;
        // With 1500 records done of 20000 the line reads "1,500 of 20,000 records read".
        const QString count = QStringLiteral("#,##0");
        step->setText(vb::Format(done, count) + QStringLiteral(" of ") + vb::Format(total, count) +
                      QStringLiteral(" records read"));
        // Paints the label at once, without waiting for the event loop to get round to it.
        step->repaint();
    }

private:
    QPointer<ui::Form> m_window;
};

// The boxes of one import's result; true when it completed.
bool reportImport(const imodMoney::ImportResult &result, const QString &process,
                  const QString &skippedText)
{
    using imodMoney::ImportOutcome;
    // InvalidFormat and Aborted are the only outcomes told apart here; whatever else arrives is
    // announced as completed, so runImport has to deal with Stopped before calling.
    if (result.outcome == ImportOutcome::InvalidFormat) {
        ui::Dialogs::msgBox(InvalidFormat, ui::vbExclamation, Oops);
        return false;
    }
    if (result.outcome == ImportOutcome::Aborted) {
        // The database's own words, the record it refused, and what of the file is in the
        // data file now.
        QString record;
        // A record number of 0 means the error belongs to no particular record, and the message
        // then leaves that paragraph out.
        if (result.failedRecord > 0) {
            // A key too long for its column is not shown whole.
            const QString key = result.failedKey.size() > 40
                                    ? result.failedKey.left(40) + QStringLiteral("...")
                                    : result.failedKey;
            // A key of 40 characters is shown whole; one of 45 is shown as its first 40 and three
            // dots.
            record = QStringLiteral("\r\n\r\nThe record that could not be saved: record ") +
                     QString::number(result.failedRecord) + QStringLiteral(" of the file (\"") +
                     key + QStringLiteral("\").");
        }
        ui::Dialogs::msgBox(QStringLiteral("An unexpected error occurred (") +
                                QString::number(result.error.number) + QStringLiteral("). The ") +
                                process + QStringLiteral(" process will be aborted.\r\n\r\n") +
                                result.error.description + record +
                                QStringLiteral("\r\n\r\nRecords saved before this error: ") +
                                QString::number(result.saved) + QLatin1Char('.'),
                            ui::vbCritical, QStringLiteral("Something went wrong"));
        return false;
    }
    // Skipped duplicates do not make the import a failure: their count is told first, then the
    // success message follows and the result is still true.
    if (result.skipped > 0)
        ui::Dialogs::msgBox(QString::number(result.skipped) + skippedText, ui::vbInformation,
                            QStringLiteral("Some problems"));
    ui::Dialogs::msgBox(process + QStringLiteral(" was completed successfully."), ui::vbInformation,
                        QStringLiteral("Yay!"));
    return true;
}

// A plain yes or no would not do: after NotCompleted the tax codes import may still run, after
// Stopped it must not.
enum class Ran {
    Completed,    // its boxes shown
    NotCompleted, // refused or aborted, its boxes shown
    Stopped,      // the window was closed meanwhile: told, nothing more runs
};

using Import = imodMoney::ImportResult (*)(const QString &, const imodMoney::ImportProgress &);

// Runs one import on the file with the progress window, letting the window's events run
// between batches of rows, and tells its result.
Ran runImport(const ui::LongAction &action, Import import, const QString &path,
              const QString &process, const QString &skippedText)
{
    // Read with a descriptor of its own, closed again: never the data file.
    if (os::isOpenDataFile(path)) {
        // This test has to come before readFile, which opens and closes the path.
        ui::Dialogs::msgBox(os::openDataFileRefusal(path), ui::vbExclamation, Oops);
        return Ran::NotCompleted;
    }
    // A missing file and one that cannot be opened both end as nullopt, so they share the message
    // below.
    const std::optional<QString> text =
        imodGlobalSubs::CheckFileExists(path) == 0 ? readFile(path) : std::nullopt;
    if (!text) {
        ui::Dialogs::msgBox(QStringLiteral("The file you specified could not be found"),
                            ui::vbExclamation, Oops);
        return Ran::NotCompleted;
    }
    imodMoney::ImportResult result;
    {
        // The inner block ends the progress window's life before any result is told, so it does
        // not stay up behind the message boxes. Its destructor also runs if the import throws.
        ImportProgressWindow progress(process);
        // The order matters: the events run before the stop is asked for, so a close request
        // handled in doEvents ends the import at this same call and not one batch later. Returning
        // false is what tells the import to stop.
        result = import(*text, [&](qint32 done, qint32 total) {
            progress.show(done, total);
            ui::doEvents();
            return !action.stopRequested();
        });
    }
    // Placeholder rows are taken off the count, so 120 saved rows with 3 placeholders are told as
    // 117 records.
    if (result.outcome == imodMoney::ImportOutcome::Stopped) {
        // The window is closing: what of the file is in the data file now is told all
        // the same (header and unknown accounts removed, as at the end).
        ui::Dialogs::msgBox(process + QStringLiteral(" was stopped when its window was closed. ") +
                                QString::number(result.saved - result.placeholders) +
                                QStringLiteral(" records were saved before the stop."),
                            ui::vbExclamation, QStringLiteral("Import stopped"));
        return Ran::Stopped;
    }
    return reportImport(result, process, skippedText) ? Ran::Completed : Ran::NotCompleted;
}

} // namespace

frmImportMYOB::frmImportMYOB()
{
    setObjectName(QStringLiteral("frmImportMYOB"));
    setCaption(QStringLiteral("Import from MYOB"));
    Image1 = core::NewLogoLabel(this);
    Label1 = ui::wrappedLabel(QStringLiteral("Use this window to import tax codes and general "
                                             "ledger accounts from your MYOB Accounting Software."),
                              this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtAccSave = new QLineEdit(this);
    txtAccSave->setObjectName(QStringLiteral("txtAccSave"));
    txtTaxSave = new QLineEdit(this);
    txtTaxSave->setObjectName(QStringLiteral("txtTaxSave"));
    ui::markNotSavedAsText({txtAccSave, txtTaxSave}); // files
    cmdAccFind = ui::namedButton(QStringLiteral("Find File..."), QStringLiteral("cmdAccFind"), this);
    cmdTaxFind = ui::namedButton(QStringLiteral("Find File..."), QStringLiteral("cmdTaxFind"), this);
    Command1 = ui::namedButton(QStringLiteral("Start"), QStringLiteral("Command1"), this);
    Command3 = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("Command3"), this);

    auto *fields = new QGridLayout;
    fields->addWidget(ui::boxLabel(QStringLiteral("Import Your General Ledger Accounts"),
                                   txtAccSave, this),
                      0, 0, 1, 2);
    fields->addWidget(txtAccSave, 1, 0);
    fields->addWidget(cmdAccFind, 1, 1);
    fields->addWidget(ui::boxLabel(QStringLiteral("Import Your Tax Codes"), txtTaxSave, this), 2,
                      0, 1, 2);
    fields->addWidget(txtTaxSave, 3, 0);
    fields->addWidget(cmdTaxFind, 3, 1);
    // The path boxes take the spare width and the Find File buttons keep their own size.
    fields->setColumnStretch(0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    auto *text = new QVBoxLayout;
    text->addWidget(Label1);
    text->addLayout(fields);
    text->addStretch();
    text->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    resize(520, 260);

    setDefaultButton(Command1);
    setCancelButton(Command3);
    connect(cmdAccFind, &QPushButton::clicked, this, &frmImportMYOB::cmdAccFind_Click);
    connect(cmdTaxFind, &QPushButton::clicked, this, &frmImportMYOB::cmdTaxFind_Click);
    connect(Command1, &QPushButton::clicked, this, &frmImportMYOB::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &frmImportMYOB::Command3_Click);
}

void frmImportMYOB::onLoad()
{
    core::PlaceOnMainWindow(this);
    // The logo is decoration, so a failure to load it is dropped and the window opens without it.
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
}

void frmImportMYOB::findFile(QLineEdit *box)
{
    const QString path = ui::Dialogs::openFile(
        QStringLiteral("Open File From"), QStringLiteral("Comma-separated Text File (*.TXT)|*.txt"),
        box->text());
    // A cancelled dialog leaves the box as it was.
    if (!path.isEmpty())
        box->setText(path);
}

void frmImportMYOB::cmdAccFind_Click()
{
    findFile(txtAccSave);
}

void frmImportMYOB::cmdTaxFind_Click()
{
    findFile(txtTaxSave);
}

// With both paths empty nothing runs and nothing is told. The action is a local object, so it
// lasts until both imports are over or an early return is taken.
void frmImportMYOB::Command1_Click()
{
    // One import at a time; closing the window stops it between two batches of rows.
    ui::LongAction action(this);
    // An import lets events run, so this method could be entered again while the first call is
    // still busy; a call whose action did not start leaves before touching anything.
    if (!action.started())
        return;
    // The paths stay as they were when Start was pressed.
    action.disable(txtAccSave);
    action.disable(txtTaxSave);
    if (!txtAccSave->text().isEmpty()) {
        // The ! binds before the ==, so the condition holds when CheckFileExists returns something
        // other than 0, its answer for a file that exists: 0 gives true == 0, which is false,
        // while 5 gives false == 0, which is true. A missing accounts file ends the whole run, tax
        // codes included.
        if (!imodGlobalSubs::CheckFileExists(txtAccSave->text()) == 0) {
            ui::Dialogs::msgBox(QStringLiteral("The file you specified for importing General "
                                               "Ledger Accounts could not be found"),
                                ui::vbExclamation, Oops);
            return;
        }
        // False comes back only when the window was closed during the import; a refused or aborted
        // accounts file still lets the tax codes be tried.
        if (!ImportAccounts(action))
            return;
    }
    if (!txtTaxSave->text().isEmpty()) {
        if (!imodGlobalSubs::CheckFileExists(txtTaxSave->text()) == 0) {
            ui::Dialogs::msgBox(QStringLiteral("The file you specified for importing Tax Codes "
                                               "could not be found"),
                                ui::vbExclamation, Oops);
            return;
        }
        ImportTaxCodes(action);
    }
}

bool frmImportMYOB::ImportAccounts(const ui::LongAction &action)
{
    const QString path = txtAccSave->text();
    if (path.isEmpty())
        return true;
    const Ran ran =
        runImport(action, &imodMoney::ImportAccountText, path, QStringLiteral("Import Accounts"),
                  QStringLiteral(" records were skipped because they would create a "
                                 "duplicate account number or account name."));
    // With a tax codes file to come, the window waits for it.
    if (ran == Ran::Completed && txtTaxSave->text().isEmpty())
        unload();
    return ran != Ran::Stopped;
}

// Returns nothing because no step follows it. A completed tax codes import closes the window even
// when the accounts import before it did not complete; otherwise the window stays open with its
// paths.
void frmImportMYOB::ImportTaxCodes(const ui::LongAction &action)
{
    const QString path = txtTaxSave->text();
    if (path.isEmpty())
        return;
    if (runImport(action, &imodMoney::ImportTaxCodeText, path, QStringLiteral("Import Tax Codes"),
                  QStringLiteral(" records were skipped because they would create a duplicate "
                                 "tax code or tax code name.")) == Ran::Completed)
        unload();
}

void frmImportMYOB::Command3_Click()
{
    unload();
}
