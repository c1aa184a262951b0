/*
 * Drives the export windows for students, companies and renewals, and the functions that write
 * renewals and work out their date range. The fixture leaves two students and two companies, one
 * filled with awkward text and one almost bare, so that whole files can be compared. Message boxes
 * and save dialogs are answered by a script: answers are queued before the click that needs them,
 * and the boxes shown are counted afterwards. Tests that loop over cases therefore start each case
 * with a new script. Besides the file contents, the tests check which file may be touched, what
 * the user is told and whether the window closes.
 */
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "exportsfixture.h"
#include "platform/os/folders.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/longaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "reports/exports/csvexports.h"
#include "reports/exports/frmexportcsv.h"
#include "reports/exports/register.h"
#include "support/filesizelimit.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <optional>

namespace {

using csvexports::RenewalRange;

// The environment variable, when set, replaces the source folder compiled into the test, so that a
// built test can read its golden files from elsewhere.
QByteArray golden(const char *name)
{
    const QString source = qEnvironmentVariable("OVIXIAN_TEST_SOURCE");
    return readFile((source.isEmpty() ? QStringLiteral(OVIX_EXPORTS_TEST_SOURCE) : source) +
                    QStringLiteral("/golden/") + QLatin1String(name));
}

class CsvExportsTest : public TimetableTest
{
protected:
    // The tables are emptied before the rows go in, because the golden files and the row counts
    // below allow for these two students and two companies only.
    void SetUp() override
    {
        TimetableTest::SetUp();
        reports::RegisterExportWindows();
        exec(QStringLiteral("DELETE FROM Students"));
        const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("O'Brien"));
        // Each value tries a rule of CSV quoting: a comma in the address, and double quotes and a
        // CR LF inside the notes. The apostrophe in the name must come through unchanged.
        exec(QStringLiteral(
                 "UPDATE Students SET [Date of Birth] = #2015-03-04#, [Parents Name] = 'Jo', "
                 "Address = '1 Bay Rd, Cove', City = 'Cove', State = 'NSW', Postcode = '2000', "
                 "[Home Phone] = '02 1234', [Mobile Phone] = '0400', [Email Address] = 'a@b.au', "
                 "Notes = 'Likes \"deep\" end' & Chr(13) & Chr(10) & 'second line', Gender = 'F', "
                 "InternalNotes = 'Pays late, often', Employee = 'Y' WHERE StudentID = %1")
                 .arg(ann));
        // Only the names are given, so the remaining columns show how fields without a value are
        // written.
        addStudent(QStringLiteral("Bo"), QStringLiteral("Bare"));
        exec(QStringLiteral("DELETE FROM Companies"));
        exec(QStringLiteral("INSERT INTO Companies (CompanyName, Address, City, State, Postcode, "
                            "Phone, Web, Email, Notes) VALUES ('Swim, Co', '2 Rd', 'Cove', "
                            "'NSW', '2000', '02 9', 'swim.au', 'x@swim.au', 'a\"b')"));
        // The company counterpart of the bare student: a name and nothing else.
        exec(QStringLiteral("INSERT INTO Companies (CompanyName) VALUES ('Bare')"));
    }

    // Gives nullptr when the window is not of type W. The renewals window can be opened as
    // frmExportCsv too, which lets one loop drive all three windows.
    template <typename W> W *open(const char *name)
    {
        return qobject_cast<W *>(ui::LoadWindowByName(QLatin1String(name)));
    }
};

// The documents folder and the working folder pointed at folders of the test, put
// back afterwards.
class Folders
{
public:
    // setDocuments() hands back the folder set before, which is kept for the destructor. The
    // working folder is likewise read here, before the body changes it.
    Folders(const QString &documents, const QString &working)
        : m_documents(os::Folders::setDocuments(documents))
        , m_working(QDir::currentPath())
    {
        // Both folders are made first, since QDir::setCurrent() fails on a folder that does not
        // exist.
        QDir().mkpath(documents);
        QDir().mkpath(working);
        QDir::setCurrent(working);
    }
    // Being a destructor, this also runs when an ASSERT leaves the test early, so later tests do
    // not inherit the changed folders.
    ~Folders()
    {
        QDir::setCurrent(m_working);
        os::Folders::setDocuments(m_documents);
    }

private:
    QString m_documents, m_working;
};

// Begins with a blank because the file's name comes before it, as in "people.csv already exists."
const QString ReplaceQuestion = QStringLiteral(" already exists.\r\nDo you want to replace it?");

TEST_F(CsvExportsTest, StudentsAndCompaniesMatchTheirGoldenFiles)
{
    const struct
    {
        const char *window, *file;
    } cases[] = {{"frmExportStudents", "students.csv"}, {"frmExportCompanies", "companies.csv"}};
    for (const auto &c : cases) {
        auto *w = open<frmExportCsv>(c.window);
        ASSERT_NE(w, nullptr);
        // Nothing exists at this path yet, so no question about replacing comes up and the
        // completion message is the only box.
        const QString path = dir.file(QLatin1String(c.file));
        w->txtSaveLocation->setText(path);
        // Queued before the click, because the click runs the whole export, message box included,
        // before it returns.
        script->answer(ui::vbOK);
        w->Command1->click();
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown().last().text, QStringLiteral("Export Complete."));
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Yay!"));
        EXPECT_EQ(script->shown().last().icon, ui::vbInformation);
        flush();
        // A finished export closes its own window, so there is nothing to unload here.
        EXPECT_EQ(ui::Forms::find(QLatin1String(c.window)), nullptr);
        EXPECT_EQ(readFile(path), golden(c.file)) << c.file;
        // The old script is destroyed before the new one is built, so two never exist together.
        // The next case then counts its boxes from zero.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

TEST_F(CsvExportsTest, RenewalRangesEndWhereTheyShould)
{
    // The week ranges add 7 or 14 days, and ThisMonth gives the last day of today's month. On that
    // last day the range is today alone, as on 31 January, and a week from 28 December runs into
    // the next year, to 4 January 2027.
    const struct
    {
        QDate today;
        RenewalRange range;
        QDate end;
    } cases[] = {
        {QDate(2026, 3, 10), RenewalRange::ThisWeek, QDate(2026, 3, 17)},
        {QDate(2026, 3, 10), RenewalRange::TwoWeeks, QDate(2026, 3, 24)},
        {QDate(2026, 3, 10), RenewalRange::ThisMonth, QDate(2026, 3, 31)},
        {QDate(2026, 1, 31), RenewalRange::ThisMonth, QDate(2026, 1, 31)},
        {QDate(2026, 2, 28), RenewalRange::ThisMonth, QDate(2026, 2, 28)},
        {QDate(2026, 12, 28), RenewalRange::ThisWeek, QDate(2027, 1, 4)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(csvexports::RenewalRangeEnd(c.range, c.today), c.end)
            << c.today.toString(Qt::ISODate).toStdString();
}

TEST_F(CsvExportsTest, RenewalsListTheDueUnsentAssessments)
{
    const qint32 ann =
        value(QStringLiteral("SELECT StudentID FROM Students WHERE [First Name] = 'Ann'")).toInt();
    const qint32 bo =
        value(QStringLiteral("SELECT StudentID FROM Students WHERE [First Name] = 'Bo'")).toInt();
    // The comma in the description forces quotes around the award name in the expected rows.
    exec(QStringLiteral("INSERT INTO Levels (Description) VALUES ('Bronze, Star')"));
    const int level = value(QStringLiteral("SELECT LevelID FROM Levels")).toInt();
    // Renewal date, notice sent, student.
    const struct
    {
        const char *renewal;
        int sent;
        qint32 student;
    } rows[] = {
        {"2026-03-10", 0, ann}, // today: in
        {"2026-03-17", 0, bo},  // seven days on: in, Null city
        {"2026-03-18", 0, ann}, // eight days on: out
        {"2026-03-12", 1, ann}, // notice sent: out
        {"2026-03-09", 0, ann}, // yesterday: out
    };
    for (const auto &r : rows)
        exec(QStringLiteral("INSERT INTO Assessments (StudentID, [Date], LevelID, RenewalDate, "
                            "RenewalNoticeSent) VALUES (%1, #2025-03-01#, %2, #%3#, %4)")
                 .arg(r.student)
                 .arg(level)
                 .arg(QLatin1String(r.renewal))
                 .arg(r.sent));
    const QString path = dir.file(QStringLiteral("renewals.csv"));
    // Both ends of the range count: 10 March and 17 March are in, 9 and 18 March are out. The
    // result is the number of rows written, without the header.
    EXPECT_EQ(csvexports::WriteRenewals(path, QDate(2026, 3, 10), QDate(2026, 3, 17)), 2);
    // Splitting at LF is enough because none of the values here holds a line break. Each line
    // keeps its CR, which the comparisons below include.
    QList<QByteArray> lines = readFile(path).split('\n');
    ASSERT_EQ(lines.size(), 4); // header, two rows, the empty rest after the last CR LF
    EXPECT_EQ(lines[0],
              "Date,ExpiryDate,Name,Address,CSP,HomePhone,WorkPhone,MobilePhone,AwardName\r");
    // The header and the empty tail go first, then the rows are sorted, so that the test does not
    // depend on the order in which they were written.
    lines.removeFirst();
    lines.removeLast();
    std::sort(lines.begin(), lines.end());
    // Dates are written day first, and CSP joins city, state and postcode with blanks. The work
    // phone was never set and leaves an empty field.
    EXPECT_EQ(lines[0], "01/03/2025,10/03/2026,Ann O'Brien,\"1 Bay Rd, Cove\",Cove NSW 2000,02 "
                        "1234,,0400,\"Bronze, Star\"\r");
    // Five empty fields stand between name and award. CSP is one of them: without a city, state
    // and postcode, no stray blanks may remain.
    EXPECT_EQ(lines[1], "01/03/2025,17/03/2026,Bo Bare,,,,,,\"Bronze, Star\"\r");
    // Exporting sends nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments WHERE RenewalNoticeSent = 1")), 1);
    // The rest of the month takes in the eighth day too.
    EXPECT_EQ(csvexports::WriteRenewals(
                  path, QDate(2026, 3, 10),
                  csvexports::RenewalRangeEnd(RenewalRange::ThisMonth, QDate(2026, 3, 10))),
              3);
}

TEST_F(CsvExportsTest, RenewalsWindowStartsInTheDataFolderAndACancelEmptiesIt)
{
    // Must be set before the window opens, because the suggested path is already there once it has
    // loaded.
    Global::CentreSettings().setDataFilesDirectory(dir.path());
    auto *w = open<frmExportRenewals>("frmExportRenewals");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->txtSaveLocation->text(),
              QDir(dir.path()).filePath(QStringLiteral("Renewal_Data.csv")));
    EXPECT_TRUE(w->opt7->isChecked());
    w->showForm();
    ovix::test::saveScreenshot(w, QStringLiteral("mail_merge_renewals"));
    // An empty name stands for a save dialog that was cancelled.
    script->saveFile(QString());
    w->Command2->click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Save File To"));
    EXPECT_EQ(script->shown().last().filter,
              QStringLiteral("Comma-separated Text File (*.TXT)|*.txt"));
    // This cancel clears the suggested path. Once a name has been chosen in the dialog, a cancel
    // leaves it alone, as the end of the test shows.
    EXPECT_EQ(w->txtSaveLocation->text(), QString());
    // An empty path: OK says so; the window stays.
    script->answer(ui::vbOK);
    w->Command1->click();
    // The script is not renewed within this test, so the save dialog is the first box and this
    // message the second.
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(
        script->shown().last().text,
        QStringLiteral("No location is given. Please type the name of the file to export to."));
    EXPECT_TRUE(w->isVisible() || ui::Forms::find(QStringLiteral("frmExportRenewals")));
    // A chosen name gets the extension; a later cancel keeps it.
    script->saveFile(dir.file(QStringLiteral("mine")));
    w->Command2->click();
    // The name was given without an extension; the .txt comes from the dialog's filter, although
    // the suggested name ended in .csv.
    EXPECT_EQ(w->txtSaveLocation->text(), dir.file(QStringLiteral("mine.txt")));
    script->saveFile(QString());
    w->Command2->click();
    EXPECT_EQ(w->txtSaveLocation->text(), dir.file(QStringLiteral("mine.txt")));
}

TEST_F(CsvExportsTest, FailuresAreToldAndNothingIsCalledComplete)
{
    // Two of the cases aim at this file, and its content is checked once after all of them.
    const QString existing = dir.write(QStringLiteral("keep.csv"), "old");
    // An unwritable path, a disk that takes only the first part of the file (the export's
    // header fits, its rows do not), and a failing statement that leave the old file alone.
    // The folder or the file is named with the system's reason.
    struct Case
    {
        const char *window;
        QString path;
        std::function<void()> before;
        // Cases may leave out the last two members: the write is then not cut short, and only the
        // general form of the message is checked.
        bool cut = false;
        QString told;
    };
    // The case that drops the Companies table stands last, so no other case has to do without it.
    const Case cases[] = {
        {"frmExportStudents", dir.file(QStringLiteral("no/such/folder/out.csv")), [] {}, false,
         QStringLiteral("Path not found: there is no folder '%1' (No such file or directory) "
                        "(Err#76)")
             .arg(dir.file(QStringLiteral("no/such/folder")))},
        {"frmExportStudents", existing, [] {}, true,
         QStringLiteral("Path/File access error: '%1' could not be written (File too large) "
                        "(Err#75)")
             .arg(existing)},
        {"frmExportCompanies", existing, [this] { exec(QStringLiteral("DROP TABLE Companies")); }},
    };
    for (const Case &c : cases) {
        c.before();
        auto *w = open<frmExportCsv>(c.window);
        w->txtSaveLocation->setText(c.path);
        // Taken before the click, since it decides how many boxes to expect: a file already there
        // brings the question first, then the error.
        const bool there = QFileInfo::exists(c.path);
        if (there)
            script->answer(ui::vbYes); // replace it
        script->answer(ui::vbOK);
        {
            // The optional applies the limit to the one case that wants it, and the inner block
            // lifts it straight after the click, before the checks and the next case.
            std::optional<ovix::test::FileSizeLimit> disk;
            if (c.cut)
                disk.emplace(200);
            w->Command1->click();
        }
        ASSERT_EQ(script->shown().size(), there ? 2 : 1) << c.window;
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_TRUE(script->shown().last().text.contains(QStringLiteral(" (Err#")))
            << script->shown().last().text.toStdString();
        // The failing statement has no exact text to compare, so for it the title and the error
        // number's prefix must do.
        if (!c.told.isEmpty())
            EXPECT_EQ(script->shown().last().text, c.told);
        // After a failure the window stays open for another try, so the test has to unload it
        // itself.
        EXPECT_NE(ui::Forms::find(QLatin1String(c.window)), nullptr);
        w->unload();
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
    // Holds for the write cut off half way too, so a partly written export must not take the old
    // file's place.
    EXPECT_EQ(readFile(existing), QByteArray("old"));
}

// A location that names a folder, holds only blanks or is empty is refused with a word before
// anything is asked or written; the window stays for a file name.
TEST_F(CsvExportsTest, ALocationThatIsNoFileIsRefused)
{
    const QString documents = dir.file(QStringLiteral("documents"));
    const Folders folders(documents, dir.file(QStringLiteral("working")));
    // Relative locations are taken from the documents folder: "." is that folder and ".." its
    // parent, the test's own folder. A closing slash means a folder even when none exists, as with
    // "new/", and the message names it without the slash.
    const struct
    {
        QString typed;
        QString said;
    } cases[] = {
        {".", "\"" + documents + "\" is a folder."},
        {"..", "\"" + dir.path() + "\" is a folder."},
        {"/", "\"/\" is a folder."},
        {dir.path() + "/", "\"" + dir.path() + "\" is a folder."},
        {"new/", "\"" + documents + "/new\" is a folder."},
        {"   ", "The location holds only blanks."},
        {"", "No location is given."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Compared after the click, to show that a refusal leaves no file and no folder behind,
        // such as "new".
        const QStringList before =
            QDir(documents).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        auto *w = open<frmExportCsv>("frmExportStudents");
        w->txtSaveLocation->setText(c.typed);
        script->answer(ui::vbOK);
        w->Command1->click();
        // One box only: the refusal comes in place of the question about replacing and of the
        // completion message.
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].text,
                  c.said + " Please type the name of the file to export to.");
        EXPECT_EQ(script->shown()[0].title, "Save File To");
        EXPECT_EQ(QDir(documents).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
        flush();
        EXPECT_NE(ui::Forms::find(QStringLiteral("frmExportStudents")), nullptr);
        w->unload();
        flush();
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

TEST_F(CsvExportsTest, ANameWithoutAFolderIsSavedInTheDocumentsFolderAskingBeforeReplacing)
{
    const QString documents = dir.file(QStringLiteral("documents"));
    const QString working = dir.file(QStringLiteral("working"));
    const Folders folders(documents, working);
    // Where the bare name must end up. The working folder is a different one, so a file saved
    // there by mistake would be noticed.
    const QString target = QDir(documents).filePath(QStringLiteral("people.csv"));
    struct Case
    {
        const char *name;
        const char *before; // the file already there, or nullptr
        bool viaDialog;     // chosen in the save dialog, which asks by itself
        int answer;         // to the question, 0 when none is asked
    };
    const Case cases[] = {
        {"a new file", nullptr, false, 0},
        {"a file there, kept", "old", false, ui::vbNo},
        {"a file there, replaced", "old", false, ui::vbYes},
        {"a file there chosen in the dialog", "old", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left the file, so each case starts from none and writes its
        // own.
        QFile::remove(target);
        if (c.before)
            dir.write(QStringLiteral("documents/people.csv"), c.before);
        auto *w = open<frmExportCsv>("frmExportStudents");
        // The dialog path gives the full target, the typed path just the bare name; both must
        // reach the same file.
        if (c.viaDialog) {
            script->saveFile(target);
            w->Command2->click();
        } else {
            w->txtSaveLocation->setText(QStringLiteral("people.csv"));
        }
        // Answers are used in the order they are queued, so the one for the question goes in
        // before the OK for the completion message.
        if (c.answer)
            script->answer(c.answer);
        const bool written = c.answer != ui::vbNo;
        if (written)
            script->answer(ui::vbOK);
        w->Command1->click();
        // An answer left over would mean that an expected box never came up.
        EXPECT_EQ(script->pending(), 0);
        QList<ui::ShownDialog> boxes = script->shown();
        // The save dialog is recorded among the shown boxes too, so it is taken out before the
        // messages are checked.
        if (c.viaDialog)
            boxes.removeFirst();
        if (c.answer) {
            ASSERT_FALSE(boxes.isEmpty());
            EXPECT_EQ(boxes[0].text, QStringLiteral("people.csv") + ReplaceQuestion);
            EXPECT_EQ(boxes[0].title, QStringLiteral("Save File To"));
            EXPECT_EQ(boxes[0].buttons, ui::vbYesNo);
            // The second of Yes and No, so pressing Enter without reading keeps the file.
            EXPECT_EQ(boxes[0].defaultButton, 2);
            boxes.removeFirst();
        }
        ASSERT_EQ(boxes.size(), written ? 1 : 0);
        if (written) {
            EXPECT_EQ(boxes[0].text, QStringLiteral("Export Complete."));
        }
        EXPECT_EQ(readFile(target), written ? golden("students.csv") : QByteArray("old"));
        EXPECT_FALSE(QFileInfo::exists(QDir(working).filePath(QStringLiteral("people.csv"))));
        flush();
        // Kept: the window stays for another name.
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmExportStudents")) != nullptr, !written);
        // Only a refused export leaves the window open. After a written one it has closed itself,
        // and w must not be used any more.
        if (!written)
            w->unload();
        flush();
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

// While the question about a file already there waits, OK is pressed twice and by
// Enter, or the window is closed: one export, or none once the window was closed.
TEST_F(CsvExportsTest, AnExportRunsOnceAndItsWindowClosedMidWayWritesNothing)
{
    const QString path = dir.write(QStringLiteral("out.csv"), "old");
    struct Case
    {
        const char *window;
        bool close;
    };
    const Case cases[] = {
        {"frmExportStudents", false}, {"frmExportCompanies", false}, {"frmExportRenewals", false},
        {"frmExportStudents", true},  {"frmExportCompanies", true},  {"frmExportRenewals", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.close ? " closed" : " pressed"));
        // Puts the old content back, since the case before may have replaced it with an export.
        QFile::remove(path);
        dir.write(QStringLiteral("out.csv"), "old");
        auto *w = open<frmExportCsv>(c.window);
        w->showForm();
        w->txtSaveLocation->setText(path);
        // Starts as true, so the check after the click also fails if the question never came up
        // and the callback never ran.
        bool idle = true;
        // The callback runs while the question is still open, in the middle of the first click's
        // export. Yes is answered in either case, so a closed window has to stop the export
        // although replacing was agreed to.
        script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
            idle = w->Command1->isEnabled() || w->Command2->isEnabled() || w->Command3->isEnabled();
            if (c.close) {
                w->close();
                return;
            }
            w->Command1->click();
            w->Command1->click();
            QTest::keyClick(w->Command1, Qt::Key_Return);
            // Calls the handler directly. A disabled button stops clicks but not this call, so the
            // handler itself has to refuse a second run.
            w->Command1_Click();
        });
        if (!c.close)
            script->answer(ui::vbOK);
        w->Command1->click();
        EXPECT_FALSE(idle) << "the buttons stayed enabled";
        // With the window closed there is the question alone. Otherwise one completion message
        // follows it, however often OK was pressed; a second export would add more boxes.
        ASSERT_EQ(script->shown().size(), c.close ? 1 : 2);
        EXPECT_TRUE(script->shown()[0].text.endsWith(ReplaceQuestion));
        EXPECT_EQ(script->pending(), 0);
        // An untouched file proves that nothing was written. For a finished export the first
        // column heading is enough to tell that the right window wrote it.
        if (c.close)
            EXPECT_EQ(readFile(path), QByteArray("old"));
        else
            EXPECT_TRUE(readFile(path).startsWith(
                c.window == std::string("frmExportCompanies")  ? "Company ID,"
                : c.window == std::string("frmExportStudents") ? "Student ID,"
                                                               : "Date,"));
        flush();
        EXPECT_EQ(ui::Forms::find(QLatin1String(c.window)), nullptr);
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

// A long write lets the event queue turn after each row; closing the window part way
// stops it with nothing told and the file there before left as it was.
TEST_F(CsvExportsTest, ALongExportAnswersAndStopsWhenItsWindowCloses)
{
    for (int i = 0; i < 40; ++i)
        addStudent(QStringLiteral("Kid%1").arg(i), QStringLiteral("Long"));
    // The 40 added here and the two students of the fixture.
    const qint32 rows = 42;
    ovix::test::Restore restore;
    // Registered before the step is changed, so the 50 ms come back even if the test stops early.
    restore.undo([] { ui::LongAction::setStepMs(50); });
    ui::LongAction::setStepMs(0);
    const QString path = dir.write(QStringLiteral("out.csv"), "old");
    // 0 means the window is never closed, because the counter is raised before it is compared and
    // so starts at 1. With 5 the window closes on the fifth tick, well before the 42 rows are
    // done.
    for (const int closeAt : {0, 5}) {
        SCOPED_TRACE(closeAt);
        dir.write(QStringLiteral("out.csv"), "old");
        // Turns null when the window is deleted. The timer's check relies on that, and so does the
        // wait at the end of the loop.
        QPointer<frmExportCsv> w = open<frmExportCsv>("frmExportStudents");
        w->showForm();
        w->txtSaveLocation->setText(path);
        script->answer(ui::vbYes);
        if (closeAt == 0)
            script->answer(ui::vbOK);
        int turns = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (++turns == closeAt && w)
                w->close();
        });
        // A timer of 0 ms fires whenever the event queue gets a turn, so its count shows how often
        // the export let events through.
        tick.start(0);
        w->Command1->click();
        tick.stop();
        EXPECT_EQ(script->pending(), 0);
        if (closeAt == 0) {
            // At least one turn for each row. Kid39 was added last, so finding it shows that the
            // export went through to the end.
            EXPECT_GE(turns, rows);
            EXPECT_TRUE(readFile(path).contains("Kid39,Long"));
        } else {
            EXPECT_EQ(script->shown().size(), 1); // the question, nothing after
            EXPECT_EQ(readFile(path), QByteArray("old"));
        }
        flush();
        // Waits for the window object itself to be gone, not just hidden, while events are still
        // being processed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w; }));
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

} // namespace
