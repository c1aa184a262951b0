#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/sqlquote.h"
#include "exportsfixture.h"
#include "platform/office/workbookfile.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/longaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "reports/exports/excelexport.h"
#include "reports/exports/frmtickexport.h"
#include "reports/exports/register.h"
#include "reports/exports/tickexport.h"
#include "support/desktop.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "tickfixture.h"
#include "timetable/fixture/timetablefixture.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Stands in for the letter chooser: records the request and answers with the
// template file, calling the wizard back by name as the chooser does.
class FakeLetters : public ui::Form
{
    Q_OBJECT
public:
    // The wizard's request finds this form by the same name under which SetUp registers it.
    FakeLetters() { setObjectName(QStringLiteral("frmLetters")); }
    // Invokable, so that it can be called by name through the meta-object.
    Q_INVOKABLE void LoadLetter(const QString &kind, bool mail, const QString &pattern)
    {
        // A bool goes into the text as a number, so mail = false is recorded as "0".
        requests << QStringLiteral("%1|%2|%3").arg(kind).arg(mail).arg(pattern);
        // The wizard is looked up by name and must already be loaded. The call comes back before
        // LoadLetter returns, so the template is in place as soon as the wizard's button click is
        // over.
        ui::callByName(ui::Forms::find(QStringLiteral("frmTickExport")),
                       QStringLiteral("LoadTemplate"), {chosen});
    }
    // Static because the form is created by a registered factory, out of the tests' hands. The
    // values outlive a test, so SetUp clears the requests and sets the template anew.
    static inline QStringList requests;
    static inline QString chosen;
};

namespace {

// Seeds one program, "Term 1", with three groups that can be exported and classes that differ in
// day, time, bookings and instructor, so that each rule about what is listed, and in what order,
// has a case.
class TickExportTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        // The base class goes first: the add and exec helpers below work on what it prepares.
        TimetableTest::SetUp();
        reports::RegisterExportWindows();
        FakeLetters::requests.clear();
        ui::RegisterWindow(QStringLiteral("frmLetters"),
                           [] { return ui::Forms::shared<FakeLetters>(); });
        templ = dir.file(QStringLiteral("Tick Sheets.xltx"));
        ovix::test::WriteTickTemplate(templ, dir.path());
        FakeLetters::chosen = templ;

        term = addProgram(QStringLiteral("Term 1"));
        const qint32 ian = addInstructor(QStringLiteral("Ian"), QStringLiteral("Coach"));
        // A five-digit class with ":" and "/" in its group.
        const qint32 first = addClass(term, squad, QStringLiteral("Monday"), 9, 30);
        // The class is renumbered before anything refers to it, so the instructor and bookings
        // below are linked to 12345 and not to the id that addClass returned.
        exec(QStringLiteral("UPDATE Classes SET ClassID = 12345 WHERE ClassID = %1").arg(first));
        linkInstructor(12345, ian);
        const qint32 zed = addStudent(QStringLiteral("Zed"), QStringLiteral("Last"));
        const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("First"));
        // Amy differs from Zed in having internal notes and a tentative booking; her line on the
        // sheet carries a leading "+", his does not.
        exec(QStringLiteral("UPDATE Students SET InternalNotes = 'asthma' WHERE StudentID = %1")
                 .arg(amy));
        // Zed is booked before Amy, yet the sheet lists Amy first, so the order cannot come from
        // the bookings. The cancelled and waiting students must not appear at all.
        addBooking(12345, zed);
        addBooking(12345, amy, QStringLiteral("Tentative"));
        addBooking(12345, addStudent(QStringLiteral("Cy"), QStringLiteral("Gone")),
                   QStringLiteral("Cancelled"));
        addBooking(12345, addStudent(QStringLiteral("Wes"), QStringLiteral("Wait")),
                   QStringLiteral("Waiting"));
        // Tuesday before Monday by key; Monday's class comes first.
        tuesday = addClass(term, learn, QStringLiteral("Tuesday"), 16, 30);
        linkInstructor(tuesday, ian);
        addBooking(tuesday, addStudent(QStringLiteral("Bo"), QStringLiteral("Bare")));
        monday = addClass(term, learn, QStringLiteral("Monday"), 17, 0);
        linkInstructor(monday, ian);
        // No instructor linked: never exported.
        addClass(term, learn, QStringLiteral("Wednesday"), 10, 0);
        // A class with an instructor but no bookings still gets a sheet, with its student rows
        // empty.
        adults = addClass(term, QStringLiteral("Adults"), QStringLiteral("Friday"), 10, 0);
        linkInstructor(adults, ian);
        opened = std::make_unique<OpenedFiles>();
    }
    void TearDown() override
    {
        // Created last in SetUp, so released first, before the base class takes down its part.
        opened.reset();
        TimetableTest::TearDown();
    }

    // Opens the wizard with no template loaded, for tests of its first state and of the runs it
    // refuses.
    frmTickExport *wizard()
    {
        auto *w =
            qobject_cast<frmTickExport *>(ui::LoadWindowByName(QStringLiteral("frmTickExport")));
        w->showForm();
        return w;
    }
    // Loads the template through the chooser, picks the program and maps the groups.
    frmTickExport *ready(const QString &program, const QMap<QString, QString> &mapping)
    {
        // The order matters: groups are listed only when a template is loaded, and the grid has to
        // be filled before its rows can be mapped.
        frmTickExport *w = wizard();
        w->Command2->click();
        w->cboProgram->setCurrentIndex(w->cboProgram->findText(program));
        // Called directly, so that filling the grid does not depend on a change of index made in
        // code raising the handler.
        w->cboProgram_Click();
        // Row 0 holds the headings. A group missing from the mapping keeps "(Don't Export)", and a
        // mapped name that is not in the grid is ignored.
        for (int r = 1; r < w->grid->rows(); ++r)
            if (mapping.contains(w->grid->textMatrix(r, 0)))
                w->grid->setTextMatrix(r, 1, mapping.value(w->grid->textMatrix(r, 0)));
        // Heading at row 5, students from row 7 in steps of two; the tests' row numbers follow
        // from this. The column is given in lower case and still means column 2.
        w->txtRow->setText(QStringLiteral("5"));
        w->txtCol->setText(QStringLiteral("b"));
        return w;
    }
    // A file that cannot be read gives the hash of empty data, as readFile returns no bytes for
    // it.
    QByteArray hash(const QString &path)
    {
        return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
    }

    // Has 32 characters, one more than a sheet name may hold, and both ":" and "/", which a sheet
    // name may not contain, so it tests the cut and the replacement together.
    const QString squad = QStringLiteral("Squad: Gold/Silver Extended Long");
    const QString learn = QStringLiteral("Learn/Swim 1");
    QString templ;
    // Kept because each sheet name ends in its class's id.
    qint32 term = 0, tuesday = 0, monday = 0, adults = 0;
    std::unique_ptr<OpenedFiles> opened;
};

TEST_F(TickExportTest, SheetsPerClassWithHeadingAndStudentsInANewWorkbook)
{
    // Taken before the run, to show afterwards that the export wrote to a new workbook and left
    // the template's bytes alone.
    const QByteArray before = hash(templ);
    frmTickExport *w =
        ready(QStringLiteral("Term 1"), {{squad, QStringLiteral("Tick A")},
                                         {learn, QStringLiteral("Tick B")},
                                         {QStringLiteral("Adults"), QStringLiteral("Tick A")}});
    // One click on the template button makes exactly one request.
    EXPECT_EQ(FakeLetters::requests, QStringList{QStringLiteral("Tick Sheets|0|*.xlt")});
    EXPECT_EQ(w->txtFileLoc->text(), templ);
    EXPECT_EQ(w->grid->textMatrix(0, 0), QStringLiteral("Class Group"));
    EXPECT_EQ(w->grid->textMatrix(0, 1), QStringLiteral("Export Template"));
    w->cmdOK->click();
    // The streamed text is evaluated only when the check fails, so first() is not reached on an
    // empty list.
    EXPECT_TRUE(script->shown().isEmpty()) << script->shown().first().text.toStdString();
    ASSERT_EQ(opened->given.size(), 1);
    EXPECT_EQ(hash(templ), before);

    const QString out = opened->given.first();
    EXPECT_TRUE(out.endsWith(QStringLiteral(".xlsx")));
    office::WorkbookFile book(out);
    // Groups in the grid's order, each group's classes by day, then time.
    EXPECT_EQ(book.sheetNames(),
              (QStringList{QStringLiteral("Fri 1000 AM Adults %1").arg(adults),
                           QStringLiteral("Mon 0500 PM Learn-Sw %1").arg(monday),
                           QStringLiteral("Tue 0430 PM Learn-Sw %1").arg(tuesday),
                           QStringLiteral("Mon 0930 AM Squad- G 12345")}));
    // Sheet 3 is the squad class. The heading goes into the chosen cell, its parts set apart by
    // four spaces.
    EXPECT_EQ(book.cellText(3, 5, 2),
              QStringLiteral("Monday 9:30AM ") + squad + QStringLiteral("    Ian Coach    Term 1"));
    EXPECT_EQ(book.cellText(3, 7, 2), QStringLiteral("+ AMY FIRST"));
    EXPECT_EQ(book.cellText(3, 9, 2), QStringLiteral("ZED LAST"));
    // Row 11 would hold a third student; only two of the four bookings count.
    EXPECT_EQ(book.cellText(3, 11, 2), QString());
    EXPECT_EQ(book.cellText(3, 1, 1), QStringLiteral("Lesson")); // the template's own layout
    EXPECT_EQ(book.cellText(0, 1, 1), QStringLiteral("Lesson")); // two groups on "Tick A"
    // Adults has no bookings, and the squad's students, on the other copy of "Tick A", must not
    // show up here.
    EXPECT_EQ(book.cellText(0, 7, 2), QString());
    EXPECT_EQ(book.cellText(2, 7, 2), QStringLiteral("BO BARE"));
    EXPECT_EQ(book.cellText(2, 1, 1), QStringLiteral("Plain"));
    // Monday's class is empty too, while Tuesday's, made from the same template sheet, has its
    // student.
    EXPECT_EQ(book.cellText(1, 7, 2), QString());
    EXPECT_EQ(ovix::test::PackageFaults(out), QStringList());
    // The first sheet is the active one.
    const QString wb = QString::fromUtf8(book.part(QStringLiteral("xl/workbook.xml")));
    // The attribute defaults to 0, the first sheet, so leaving it out selects that one.
    EXPECT_FALSE(wb.contains(QStringLiteral("activeTab")));
    EXPECT_EQ(wb.count(QStringLiteral("_xlnm.Print_Area")), 2);
    QFile::remove(out);
}

// A macro-enabled template (.xltm) gives a macro-enabled workbook named ".xlsm", its
// macros kept, which the spreadsheet program opens (a macro workbook named ".xlsx" it
// refuses).
TEST_F(TickExportTest, AMacroTemplateGivesAMacroWorkbook)
{
    // Replaces the template from SetUp. The chooser's answer has to change before ready(), which
    // asks for it.
    templ = dir.file(QStringLiteral("Macro Ticks.xltm"));
    ovix::test::WriteMacroTickTemplate(templ, dir.path());
    FakeLetters::chosen = templ;
    frmTickExport *w = ready(QStringLiteral("Term 1"), {{squad, QStringLiteral("Tick A")}});
    w->cmdOK->click();
    EXPECT_TRUE(script->shown().isEmpty()) << script->shown().first().text.toStdString();
    ASSERT_EQ(opened->given.size(), 1);
    const QString out = opened->given.first();
    // The workbook takes the template's base name; only the extension changes.
    EXPECT_TRUE(out.endsWith(QStringLiteral("/Macro Ticks.xlsm"))) << out.toStdString();
    office::WorkbookFile book(out);
    EXPECT_EQ(book.sheetNames(), QStringList{QStringLiteral("Mon 0930 AM Squad- G 12345")});
    // The macro part has to arrive byte for byte.
    EXPECT_EQ(book.part(QStringLiteral("xl/vbaProject.bin")),
              QByteArray(ovix::test::MacroProjectBytes));
    // The content type has to agree with the ".xlsm" name.
    EXPECT_TRUE(QString::fromUtf8(book.part(QStringLiteral("[Content_Types].xml")))
                    .contains(QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml")));
    EXPECT_EQ(ovix::test::PackageFaults(out), QStringList());
    QFile::remove(out);
}

TEST_F(TickExportTest, HeadingNamesThePoolAreaWhenThereAreSeveral)
{
    // With this second area the heading has to say which one; the heading in the first test,
    // without it, ends at the program.
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Toddler Pool')"));
    exec(QStringLiteral("UPDATE Classes SET PoolArea = %1 WHERE ClassID = 12345")
             .arg(value(QStringLiteral(
                            "SELECT AreaID FROM PoolAreas WHERE AreaName = 'Toddler Pool'"))
                      .toInt()));
    frmTickExport *w = ready(QStringLiteral("Term 1"), {{squad, QStringLiteral("Tick A")}});
    w->cmdOK->click();
    ASSERT_EQ(opened->given.size(), 1);
    office::WorkbookFile book(opened->given.first());
    // Only the squad is mapped, so the other groups' classes give no sheets.
    EXPECT_EQ(book.sheetNames().size(), 1);
    // The area follows five spaces, where the other parts are set apart by four.
    EXPECT_EQ(book.cellText(0, 5, 2),
              QStringLiteral("Monday 9:30AM ") + squad +
                  QStringLiteral("    Ian Coach    Term 1     Toddler Pool"));
    QFile::remove(opened->given.first());
}

TEST_F(TickExportTest, ProgramWithAnApostropheListsAndExportsItsGroups)
{
    const qint32 sams = addProgram(QStringLiteral("Sam's 100% Term"));
    const qint32 c = addClass(sams, QStringLiteral("It's Deep"), QStringLiteral("Saturday"), 8, 0);
    linkInstructor(c, addInstructor(QStringLiteral("Jo"), QStringLiteral("Lee")));
    // Matched as a pattern without its quote, the name would take in this program.
    addClass(addProgram(QStringLiteral("Sams 100 Term")), QStringLiteral("Other Group"));
    // The "%" matters as well: as a wildcard it may match nothing, so "Sams 100% Term" as a
    // pattern would fit "Sams 100 Term" and bring in "Other Group".
    EXPECT_EQ(tickexport::ClassGroups(QStringLiteral("Sam's 100% Term")),
              QStringList{QStringLiteral("It's Deep")});
    frmTickExport *w = ready(QStringLiteral("Sam's 100% Term"),
                             {{QStringLiteral("It's Deep"), QStringLiteral("Tick B")}});
    // The headings and the one group.
    EXPECT_EQ(w->grid->rows(), 2);
    // Both filters are set to values the class meets, so its sheet has to survive them. The
    // instructor is chosen by full name, first name first.
    w->cboInstructor->setCurrentIndex(w->cboInstructor->findText(QStringLiteral("Jo Lee")));
    w->cboDay->setCurrentIndex(w->cboDay->findText(QStringLiteral("Saturday")));
    w->cmdOK->click();
    ASSERT_EQ(opened->given.size(), 1);
    // The apostrophe is allowed inside a sheet name and stays; the group is cut to eight
    // characters.
    EXPECT_EQ(office::WorkbookFile(opened->given.first()).sheetNames(),
              QStringList{QStringLiteral("Sat 0800 AM It's Dee %1").arg(c)});
    QFile::remove(opened->given.first());
}

// Names from the data file holding every control character: the class's group, its
// program, its instructor, a student and its pool area. The workbook's parts stay XML
// and the texts arrive without the characters.
TEST_F(TickExportTest, NamesWithControlCharactersGiveAWellFormedWorkbook)
{
    // Holds the 31 characters from 1 to 31. Zero is left out.
    QString odd;
    for (char16_t c = 1; c < 0x20; ++c)
        odd += QChar(c);
    const QString group = QStringLiteral("Deep") + odd;
    const QString program = QStringLiteral("Term") + odd;
    // Hides the fixture's term for the rest of this test.
    const qint32 term = addProgram(program);
    const qint32 deep = addClass(term, group, QStringLiteral("Monday"), 9, 0);
    linkInstructor(deep, addInstructor(QStringLiteral("Jo") + odd, QStringLiteral("Lee")));
    addBooking(deep, addStudent(QStringLiteral("Ann") + odd, QStringLiteral("Bo")));
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Toddler Pool')"));
    // This area's name is made of control characters alone. It is quoted by SqlText, and inserted
    // last so that Max(AreaID) below finds it without searching for the text.
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES (%1)").arg(Global::SqlText(odd)));
    exec(QStringLiteral("UPDATE Classes SET PoolArea = (SELECT Max(AreaID) FROM PoolAreas) WHERE "
                        "ClassID = %1")
             .arg(deep));
    // The program and group are looked up with their control characters, so the wizard's lists
    // have to hold the names unchanged; the characters may go only on the way into the workbook.
    frmTickExport *w = ready(program, {{group, QStringLiteral("Tick A")}});
    w->cmdOK->click();
    EXPECT_TRUE(script->shown().isEmpty()) << script->shown().first().text.toStdString();
    ASSERT_EQ(opened->given.size(), 1);
    const QString out = opened->given.first();
    // A control character that XML forbids would make a part unreadable, so the XML is checked
    // before the workbook is read.
    EXPECT_EQ(ovix::test::XmlFaults(out), QStringList());
    EXPECT_EQ(ovix::test::PackageFaults(out), QStringList());
    office::WorkbookFile book(out);
    // The tab, line feed and carriage return stay (a cell's carriage return read as a
    // line feed, as XML reads it); the vertical tab and form feed are blanks.
    const QString kept = QStringLiteral("\t\n  \n");
    // The sheet name is cut before the characters go (at 30 less twice the id's digits).
    EXPECT_EQ(book.sheetNames(), QStringList{QStringLiteral("Mon 0900 AM Deep %1").arg(deep)});
    // The area's name adds only what is left of its control characters, after the five spaces.
    EXPECT_EQ(book.cellText(0, 5, 2),
              QStringLiteral("Monday 9:00AM Deep") + kept + QStringLiteral("    Jo") + kept +
                  QStringLiteral(" Lee    Term") + kept + QStringLiteral("     ") + kept);
    // The upper-casing of student names leaves the kept characters as they are.
    EXPECT_EQ(book.cellText(0, 7, 2), (QStringLiteral("ANN") + kept + QStringLiteral(" BO")));
    QFile::remove(out);
}

TEST_F(TickExportTest, SetUpListsAndTheSheetChooser)
{
    // Set before the wizard opens, as it reads its default row from here.
    Global::CentreSettings().setSettings(int(CentreSettingIds::ExcelStartRow), 36);
    frmTickExport *w = wizard();
    EXPECT_EQ(w->txtRow->text(), QStringLiteral("36"));
    EXPECT_EQ(w->txtCol->text(), QStringLiteral("B"));
    // The program list starts with a blank entry, so no program is chosen by default.
    EXPECT_EQ(w->cboProgram->itemText(0), QString());
    EXPECT_EQ(w->cboInstructor->currentText(), QStringLiteral("(All)"));
    EXPECT_EQ(w->cboDay->count(), 9);
    EXPECT_EQ(w->cboDay->itemText(8), QStringLiteral("Other"));
    // Without a template no groups are listed.
    w->cboProgram->setCurrentIndex(w->cboProgram->findText(QStringLiteral("Term 1")));
    w->cboProgram_Click();
    EXPECT_EQ(w->grid->rows(), 1);
    w->LoadTemplate(templ);
    // "(Don't Export)" comes first, then the template's two sheets.
    EXPECT_EQ(w->cboSheet->count(), 3);
    EXPECT_EQ(w->cboSheet->itemText(0), QStringLiteral("(Don't Export)"));
    EXPECT_EQ(w->cboSheet->itemText(2), QStringLiteral("Tick B"));
    // Called again because the first call, made without a template, listed nothing.
    w->cboProgram_Click();
    // The headings and three groups. The class without an instructor belongs to a group that is
    // listed for its other classes.
    ASSERT_EQ(w->grid->rows(), 4);
    EXPECT_EQ(w->grid->textMatrix(1, 0), QStringLiteral("Adults"));
    EXPECT_EQ(w->grid->textMatrix(1, 1), QStringLiteral("(Don't Export)"));
    // The chooser over a clicked sheet cell writes its choice back when left.
    QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, {},
                      w->grid->visualItemRect(w->grid->item(1, 1)).center());
    ASSERT_TRUE(w->cboSheet->isVisible());
    // Entry 2 is "Tick B". Choosing it is not enough: the grid is checked after the handler for
    // leaving the list has run.
    w->cboSheet->setCurrentIndex(2);
    w->cboSheet_LostFocus();
    EXPECT_FALSE(w->cboSheet->isVisible());
    EXPECT_EQ(w->grid->textMatrix(2, 1), QStringLiteral("Tick B"));
    ovix::test::saveScreenshot(w, QStringLiteral("tick_sheet_wizard"));
}

TEST_F(TickExportTest, RunsThatStopSayWhyAndOpenNothing)
{
    // The length is given because the bytes are not plain text. The last hex escape ends at "r",
    // which is no hex digit, so there are 8 bytes and then the 4 of "rest".
    const QString binary = dir.write(QStringLiteral("old.xlt"),
                                     QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12));
    // One answer is queued before each of the seven steps that must raise a box. The boxes are
    // checked together at the end, so the order of the steps here is the order of seen.
    frmTickExport *w = wizard();
    script->answer(ui::vbOK);
    w->cmdOK->click();
    script->answer(ui::vbOK);
    w->LoadTemplate(binary);
    // ready() loads the wizard by name again, so w is taken afresh. The empty mapping leaves all
    // groups on "(Don't Export)".
    w = ready(QStringLiteral("Term 1"), {});
    w->txtRow->clear();
    script->answer(ui::vbOK);
    w->cmdOK->click();
    w->txtRow->setText(QStringLiteral("5"));
    script->answer(ui::vbOK);
    w->cmdOK->click(); // nothing mapped
    // Row 1 is Adults, whose only class is on Friday, so the Sunday filter leaves nothing to
    // export.
    w->grid->setTextMatrix(1, 1, QStringLiteral("Tick A"));
    w->cboDay->setCurrentIndex(w->cboDay->findText(QStringLiteral("Sunday")));
    script->answer(ui::vbOK);
    w->cmdOK->click(); // no class on Sunday
    // Takes the day filter off again, so that the next runs get as far as reading the row and
    // column.
    w->cboDay->setCurrentIndex(0);
    // Not empty, so it passes the check for a missing row and fails only when it is read as a
    // number.
    w->txtRow->setText(QStringLiteral("x"));
    script->answer(ui::vbOK);
    w->cmdOK->click();
    w->txtRow->setText(QStringLiteral("5"));
    // The row is valid again; now a number stands where a column letter belongs.
    w->txtCol->setText(QStringLiteral("5"));
    script->answer(ui::vbOK);
    w->cmdOK->click();

    QStringList seen;
    for (const ui::ShownDialog &box : script->shown())
        seen << box.title + QStringLiteral(": ") + box.text;
    // An assertion, because the lines below index up to 6.
    ASSERT_EQ(seen.size(), 7);
    EXPECT_EQ(seen[0], QStringLiteral("Oops!: Please load a template file"));
    // Only the fixed opening is compared; the details after it come from the failure itself.
    EXPECT_TRUE(seen[1].startsWith(QStringLiteral(
        "Error loading the template: There was a problem reading the spreadsheet template. Please "
        "check the file and try again.\r\n\r\nError Details: \r\n")))
        << seen[1].toStdString();
    EXPECT_EQ(script->shown()[1].icon, ui::vbCritical);
    EXPECT_EQ(seen[2], QStringLiteral("Oops!: Please enter a default row"));
    EXPECT_EQ(
        seen[3],
        QStringLiteral(
            "Oops!: The tick sheet wizard could not be initialised with the criteria specified."));
    EXPECT_EQ(seen[4],
              QStringLiteral("Oops!: There are no classes matching the criteria you have entered "
                             "available for export. Please check the criteria and try again."));
    // Pins the title and the error number, and leaves the wording between them open.
    EXPECT_TRUE(seen[5].startsWith(QStringLiteral("An unknown error occurred: ")) &&
                seen[5].endsWith(QStringLiteral(" (Err#13)")))
        << seen[5].toStdString();
    EXPECT_TRUE(seen[6].startsWith(QStringLiteral("An unknown error occurred: ")) &&
                seen[6].endsWith(QStringLiteral(" (Err#1004)")))
        << seen[6].toStdString();
    EXPECT_TRUE(opened->given.isEmpty());
    // The busy pointer must be gone after runs that failed, too.
    EXPECT_FALSE(ui::Hourglass::isShown());
}

// A workbook the desktop has no program for stays where it was written, and the user
// is told where: the report exports and the tick sheets.
TEST_F(TickExportTest, AWorkbookTheDesktopCannotOpenIsToldWithItsPath)
{
    // One table for the three exports, so that each has to treat a failed opening alike. The name
    // marks the case in a failure's trace.
    const struct
    {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"a list",
         [] {
             Global::ExportColumnsToExcel({QStringLiteral("Term 1")}, {3}, 1,
                                          QStringLiteral("Total Enrolments"));
         }},
        {"a table",
         [] {
             // One column of two rows, the heading and a 7.
             Global::ExportTableToExcel({{QStringLiteral("ID"), 7}},
                                        QStringLiteral("Payment History"), 2, 1);
         }},
        {"the tick sheets",
         [this] {
             ready(QStringLiteral("Term 1"), {{squad, QStringLiteral("Tick A")}})->cmdOK->click();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the export while the desktop cannot open files, and returns the path at which the
        // workbook was left.
        const QString path = ovix::test::SavedButNotOpened(*script, c.run);
        ASSERT_TRUE(QFile::exists(path));
        // The file has to be a readable workbook, not just exist.
        EXPECT_FALSE(office::WorkbookFile(path).sheetNames().isEmpty());
        EXPECT_FALSE(ui::Hourglass::isShown());
        QFile::remove(path);
    }
    // No attempt may count as a file that was opened.
    EXPECT_TRUE(opened->given.isEmpty());
}

// Rows are 32-bit: a start past 32,767 works; students past the sheet's last row stop
// the run.
TEST_F(TickExportTest, StartRowsPastTheOldLimitUpToTheSheetsLastRow)
{
    frmTickExport *w = ready(QStringLiteral("Term 1"), {{squad, QStringLiteral("Tick A")}});
    // The heading is in row 40000 and the two students in 40002 and 40004.
    w->txtRow->setText(QStringLiteral("40000"));
    w->cmdOK->click();
    ASSERT_EQ(opened->given.size(), 1);
    office::WorkbookFile book(opened->given.first());
    EXPECT_TRUE(book.cellText(0, 40000, 2).startsWith(QStringLiteral("Monday 9:30AM")));
    EXPECT_EQ(book.cellText(0, 40004, 2), QStringLiteral("ZED LAST"));
    QFile::remove(opened->given.first());

    // The first student would fall on 1048574 + 2 = 1048576, the sheet's last row, and the second
    // on 1048578.
    w->txtRow->setText(QStringLiteral("1048574")); // the second student would be past the end
    script->answer(ui::vbOK);
    w->cmdOK->click();
    // One box in all, so the first run raised none.
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("An unknown error occurred"));
    EXPECT_TRUE(script->shown()[0].text.endsWith(QStringLiteral(" (Err#1004)")));
    // Still the first run's workbook; the stopped run handed over nothing.
    EXPECT_EQ(opened->given.size(), 1);
}

TEST_F(TickExportTest, AMissingSheetIsToldOnceAndTheRunGoesOn)
{
    // The message names the program, so the name is fixed for the comparison below.
    Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
    // The template has no sheet "Gone". Writing it into the grid goes round the list, which offers
    // only sheets that exist.
    frmTickExport *w =
        ready(QStringLiteral("Term 1"), {{squad, QStringLiteral("Gone")},
                                         {QStringLiteral("Adults"), QStringLiteral("Tick B")}});
    script->answer(ui::vbOK);
    w->cmdOK->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("An error occurred"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("The error #3265 has occurred on line 3 (Part 0). Ovix will continue "
                             "but you may find unexpected results"));
    ASSERT_EQ(opened->given.size(), 1);
    // The class that could not be made is left out, and the other still gets its sheet.
    EXPECT_EQ(office::WorkbookFile(opened->given.first()).sheetNames(),
              QStringList{QStringLiteral("Fri 1000 AM Adults %1").arg(adults)});
    QFile::remove(opened->given.first());
}

// While the run's box waits, Save is pressed twice and by Enter, or the wizard is
// closed: one workbook, or none once the wizard was closed.
TEST_F(TickExportTest, ARunGoesOnceAndEndsWithoutAWorkbookWhenTheWizardCloses)
{
    // The missing sheet "Gone" is used here to make the run stop at a box, which is the moment at
    // which the test acts.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "pressed");
        opened->given.clear();
        frmTickExport *w =
            ready(QStringLiteral("Term 1"), {{squad, QStringLiteral("Gone")},
                                             {QStringLiteral("Adults"), QStringLiteral("Tick B")}});
        // Starts as true so that the check below also fails if the box never comes up.
        bool idle = true;
        // Runs inside the cmdOK click further down, while that run is still waiting, so the locals
        // it captures are alive.
        script->answer(ui::vbOK, [&](const ui::ShownDialog &) {
            idle = w->cmdOK->isEnabled() || w->cmdClose->isEnabled() || w->Command2->isEnabled();
            if (close) {
                w->close();
                return;
            }
            // A disabled button ignores clicks and keys, but the direct call to cmdOK_Click gets
            // past that, so the handler itself has to refuse a second run.
            w->cmdOK->click();
            w->cmdOK->click();
            QTest::keyClick(w->cmdOK, Qt::Key_Return);
            w->cmdOK_Click();
        });
        w->cmdOK->click();
        EXPECT_FALSE(idle) << "the buttons stayed enabled";
        // A second run would have met the missing sheet again and raised another box.
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("An error occurred"));
        EXPECT_EQ(opened->given.size(), close ? 0 : 1);
        EXPECT_FALSE(ui::Hourglass::isShown());
        flush();
        // Looked up by name, because after closing w may no longer be used.
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmTickExport")) != nullptr, !close);
        if (!close) {
            // The buttons come back after the run, so the wizard can be used again.
            EXPECT_TRUE(w->cmdOK->isEnabled());
            QFile::remove(opened->given.value(0));
            // Unloaded so that the next round starts with a new wizard.
            w->unload();
            flush();
        }
        // Reset first, so that the old script is gone before the new one is made; assigning alone
        // would have both alive for a moment. The new one starts with no boxes shown.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

// The run lets the event queue turn after each class's sheet and student; the wizard closed
// at one of those turns ends it with nothing told and no workbook.
TEST_F(TickExportTest, ARunAnswersAsItGoesAndStopsWhenTheWizardCloses)
{
    // Puts the step back when the test ends, even if an assertion leaves it early.
    ovix::test::Restore restore;
    restore.undo([] { ui::LongAction::setStepMs(50); });
    // With no time between steps, a run as short as this one still turns the event queue.
    ui::LongAction::setStepMs(0);
    // With 0 the wizard is never closed, since turns is already 1 at the first comparison; with 1
    // it closes at the first turn.
    for (const int closeAt : {0, 1}) {
        SCOPED_TRACE(closeAt);
        opened->given.clear();
        // Becomes null when the wizard is deleted, which both the timer and the final wait test
        // for.
        QPointer<frmTickExport> w =
            ready(QStringLiteral("Term 1"),
                  {{squad, QStringLiteral("Tick A")}, {learn, QStringLiteral("Tick B")}});
        int turns = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (++turns == closeAt && w)
                w->close();
        });
        // An interval of zero fires whenever the event loop turns. It starts only after ready(),
        // so the turns counted belong to the run.
        tick.start(0);
        w->cmdOK->click();
        tick.stop();
        EXPECT_TRUE(script->shown().isEmpty());
        EXPECT_FALSE(ui::Hourglass::isShown());
        if (closeAt == 0) {
            // A run that held the event queue until its end would count no turns.
            EXPECT_GE(turns, 2);
            ASSERT_EQ(opened->given.size(), 1);
            QFile::remove(opened->given.value(0));
            // Only the round that left the wizard open has to unload it.
            w->unload();
        } else {
            EXPECT_TRUE(opened->given.isEmpty());
        }
        flush();
        // Waits for the deletion, so that the next round cannot meet the old wizard.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w; }));
    }
}

} // namespace

#include "tickexport_test.moc"
