// The class view's two pages: the class notes and the attendance grid.
#include "pagesfixture.h"

#include "core/sqlquote.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/windowregistry.h"
#include "reports/documents/classreports.h"
#include "reports/viewer/frmreportviewer.h"
#include "support/celllook.h"

#include <QFileInfo>

namespace {

// Holds both kinds of quote, a hash, a semicolon, a tag and an ampersand, so that one program name
// tries the data file's text and the page's escaping together.
const QString Nasty = QStringLiteral("Term 'A' \"B\" #1; <b>&");
// The same name as the pages must write it: the double quotes, the angle brackets and the
// ampersand become entities, while the apostrophes, # and ; stay as they are.
const QString NastyHtml = QStringLiteral("Term 'A' &quot;B&quot; #1; &lt;b&gt;&amp;");
// The attendance grid's cells by class: names, boxes, the boxes' heads, then the other heads,
// header and spacer.
const QStringList GridStyle = {
    "td.l {font-size: small}", "td.w {width: 30px; text-align: -webkit-center}",
    "td.n {width: 30px; text-align: -webkit-center; font-size: x-small}",
    "td.h {text-align: -webkit-center; font-size: x-small}",
    "td.g {text-align: -webkit-center; font-size: small}",
    "td.x {border-left-style: none; border-left-width: medium; border-right-style: none; "
    "border-right-width: medium; border-bottom-style: none; border-bottom-width: medium}"};

// Adds the class reports' registrations to the pages fixture, with helpers that make a class and
// its notes. The expected captions repeat what termClass() stores, so a change to one needs the
// same change in the other.
class ClassPages : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        mReports::RegisterClassReports();
    }
    // Each name is given an empty entry before the base is torn down, so that a later test in the
    // same process does not reach these reports by name.
    void TearDown() override
    {
        ui::RegisterProcedure(mReports::ClassNotesReportName, {});
        ui::RegisterProcedure(mReports::AttendanceGridReportName, {});
        ui::RegisterWindow(QStringLiteral("frmRptConfSlip"), {});
        PagesTest::TearDown();
    }
    // A class of the program Nasty on Monday at 4:30 PM, level "Level 1",
    // taught by Kim Ray.
    qint32 termClass()
    {
        // Only the program is passed. The day, time and level come from addClass() itself, and
        // caption() and the grid's header rely on them being Monday, 4:30 PM and "Level 1".
        const qint32 c = addClass(addProgram(Nasty));
        linkInstructor(c, addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray")));
        return c;
    }
    // A null variant writes the keyword Null, while an empty string writes an empty literal, so
    // both states can be set. Table and key go into the statement as they are. The notes must hold
    // no % followed by a digit: the second arg() searches the text already filled in, and would
    // put the id there.
    void setNotes(const QString &table, const QString &key, qint32 id, const QVariant &notes)
    {
        exec(QStringLiteral("UPDATE %1 SET Notes = %2 WHERE %3 = %4")
                 .arg(table,
                      notes.isNull() ? QStringLiteral("Null") : Global::SqlText(notes.toString()),
                      key)
                 .arg(id));
    }
    // The first body line of a class notes page. The attendance grid words its header differently,
    // without bold labels, so that test builds its own.
    static QString caption()
    {
        return "<b>Monday 04:30 PM Level 1</b><br><b>Instructor: </b>Kim Ray "
               "&nbsp;&nbsp;&nbsp;<b>Program: </b>" +
               NastyHtml + "<br>";
    }
};

// Tries each kind of line end, Null notes, and two classes for which the page has no body. All the
// pages are shown in turn without closing the viewer between them.
TEST_F(ClassPages, ClassNotes)
{
    const qint32 noted = termClass();
    setNotes("Classes", "ClassID", noted,
             QStringLiteral("Line 1\r\nLine 2\nIt's <script>alert(1)</script> & #3;"));
    const qint32 crOnly = termClass();
    setNotes("Classes", "ClassID", crOnly, QStringLiteral("Old\rfile"));
    const qint32 unnoted = termClass();
    setNotes("Classes", "ClassID", unnoted, QVariant());
    // Program 0 stands for no program here, and such a class is expected to give the same empty
    // body as a class id that does not exist.
    const qint32 oneOff = addClass(0);

    const struct
    {
        const char *name;
        qint32 classId;
        // The lines between the page's head and footer. An empty list still expects a whole page,
        // with its title and footer; Null notes differ from that, as they keep the caption and
        // leave an empty line in the notes' place.
        QStringList body;
    } cases[] = {
        {"three lines, CR LF and LF",
         noted,
         {caption(), "Line 1<br>Line 2<br>It's &lt;script&gt;alert(1)&lt;/script&gt; &amp; #3;",
          "<br><br>"}},
        {"a CR alone", crOnly, {caption(), "Old<br>file", "<br><br>"}},
        {"Null notes", unnoted, {caption(), "", "<br><br>"}},
        {"an unknown class", 999999, {}},
        {"a class of program 0", oneOff, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mReports::ShowClassNotesReport(c.classId);
        EXPECT_EQ(shownPage(), recordPage("Class Notes", c.body));
        EXPECT_FALSE(ui::Hourglass::isShown());
    }
}

// Books ten students into one class and expects five rows, which checks the choice by status, the
// order, the alert and the escaping in one page.
TEST_F(ClassPages, AttendanceGrid)
{
    const qint32 empty = termClass();
    const qint32 full = termClass();
    const qint32 alone = termClass();
    struct Person
    {
        const char *first, *last, *status;
        // An invalid variant is stored as Null. Only the first of the two may raise the alert: Ian
        // has internal notes alone and gets a plain row, and so does Amy, whose notes are an empty
        // string.
        QVariant notes, internal;
    };
    // Zoe is added first but expected last, so rows in the order of entry would fail. The last
    // five have statuses that keep them off the grid; Bob has notes as well, which must not bring
    // him in.
    const Person people[] = {
        {"Zoe", "Zed", "Tentative", QStringLiteral("<script>x</script>"), QVariant()},
        {"Amy", "Ash", "Confirmed", QStringLiteral(""), QStringLiteral("internal")},
        {"Ian", "Ivy", "Confirmed", QVariant(), QStringLiteral("internal only")},
        {"Kim", "O'Brien \"K\" <b>&</b>; #1", "Confirmed", QVariant(), QVariant()},
        {nullptr, "Nofirst", "Confirmed", QStringLiteral("noted"), QVariant()},
        {"Bob", "Waits", "Waiting", QStringLiteral("x"), QVariant()},
        {"Cat", "Catches", "Catch Up", QVariant(), QVariant()},
        {"Dan", "Moves", "Moved", QVariant(), QVariant()},
        {"Eve", "Cancels", "Cancelled", QVariant(), QVariant()},
        {"Fay", "Misses", "No Show", QVariant(), QVariant()},
    };
    for (const Person &p : people) {
        const qint32 s = addStudent(QString::fromLatin1(p.first), QString::fromLatin1(p.last));
        // Writes the first name again because a missing one has to be a real Null in the data
        // file, whatever addStudent() stored for the null string.
        exec(QStringLiteral("UPDATE Students SET [First Name] = %1, Notes = %2, InternalNotes = "
                            "%3 WHERE StudentID = %4")
                 .arg(p.first ? Global::SqlText(QString::fromLatin1(p.first))
                              : QStringLiteral("Null"),
                      p.notes.isNull() ? QStringLiteral("Null")
                                       : Global::SqlText(p.notes.toString()),
                      p.internal.isNull() ? QStringLiteral("Null")
                                          : Global::SqlText(p.internal.toString()))
                 .arg(s));
        addBooking(full, s, QString::fromLatin1(p.status));
    }
    // A booking of another class is not this class's.
    addBooking(alone, addStudent(QStringLiteral("Al"), QStringLiteral("Other")));

    // The header, heads and rows each on one line, their cells' look by class.
    const QStringList heads = [] {
        // The name column and the 15 numbered ones make 16, which is the colspan of the header
        // cell above them. A change in the number of boxes must be made here, in that colspan and
        // in row().
        QString headRow = "<tr><td bgcolor='#C0C0C0' class='h'>NAME</td>";
        for (int n = 1; n <= 15; ++n)
            headRow += "<td bgcolor='#C0C0C0' class='n'>" + QString::number(n) + "</td>";
        return QStringList{
            "<table border='1' width='100%' cellpadding='0' cellspacing='0' "
            "bordercolor='#000000' style='border-left-width: 0px; border-right-width: 0px; "
            "border-bottom-width: 0px'>",
            "<tr><td colspan='16' bgcolor='#C0C0C0' class='g'><b>Monday 04:30 PM Level 1</b><br>"
            "Instructor: Kim Ray &nbsp;&nbsp;&nbsp;Program: " +
                NastyHtml + "</td></tr>",
            headRow + "</tr>"};
    }();
    const auto row = [](const QString &nameCell) {
        return "<tr>" + nameCell + QString("<td class='w'>&nbsp;</td>").repeated(15) + "</tr>";
    };
    // The name arrives already escaped and is put in unchanged. The row for a Null first name
    // starts with a space, because the space between first and last name is still written.
    const auto alert = [](const QString &name) {
        return "<td class='l'>" + name +
               " <font size='1'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;ALERT!"
               "</font></td>";
    };
    const auto plain = [](const QString &name) { return "<td class='l'>" + name + "&nbsp;</td>"; };
    const QString end = "</table><br><br>";

    const struct
    {
        // A class without bookings keeps its table and heads, whereas a class that is unknown or
        // has no program gets no table at all.
        const char *name;
        qint32 classId;
        QStringList body;
    } cases[] = {
        {"no bookings: the heads only", empty, heads + QStringList{end}},
        {"Tentative and Confirmed only, by first name; a Null first name empty", full,
         heads + QStringList{row(alert(" Nofirst")), row(plain("Amy Ash")), row(plain("Ian Ivy")),
                             row(plain("Kim O'Brien &quot;K&quot; &lt;b&gt;&amp;&lt;/b&gt;; #1")),
                             row(alert("Zoe Zed")), end}},
        {"one booking", alone, heads + QStringList{row(plain("Al Other")), end}},
        {"an unknown class: no table", 999999, {}},
        {"a class of program 0: no table", addClass(0), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mReports::ShowAttendanceGridReport(c.classId);
        EXPECT_EQ(shownPage(), recordPage("Class List with Attendance Grid", c.body, GridStyle));
    }
}

// The attendance grid's cells by class (header, heads, names with and without their alert,
// boxes and their heads) look as the cells of their own mark-up did: the page written back in
// that mark-up lays out every cell and its text in the same place. A class without bookings
// shows its heads alone, the boxes' widths theirs.
TEST_F(ClassPages, TheCellsByClassLookAsTheirOwnMarkUp)
{
    const qint32 c = termClass();
    const qint32 noted = addStudent(QStringLiteral("Zoe"), QStringLiteral("Zed"));
    // One student with notes and one without, so that the name cell is compared both with its
    // alert and without it.
    setNotes("Students", "StudentID", noted, QStringLiteral("noted"));
    addBooking(c, noted);
    addBooking(c, addStudent(QStringLiteral("Amy"), QStringLiteral("O'Brien <i>&</i>")));
    const struct
    {
        const char *name;
        qint32 classId;
        QString ownCell;
        // Two bookings give 1 header cell, 16 heads and 2 rows of 16, 49 in all, so 45 is passed;
        // the heads alone give 17, so 15 is passed.
        int cells; // more than
    } cases[] = {
        {"two bookings", c, "<td width='30' align='center'>&nbsp;</td>", 45},
        {"no bookings: the heads alone", termClass(),
         "<td bgcolor='#C0C0C0' align='center' width='30'><font size='1'>15</font></td>", 15},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        mReports::ShowAttendanceGridReport(k.classId);
        // The map gives, for a class, the attributes and the opening font tag that stand in its
        // place. For "n" that turns the head of box 15 into the ownCell of the second case.
        ovix::test::ExpectFrameCellsLookAsTheirOwnMarkUp(
            shownPage().join(QStringLiteral("\r\n")), k.ownCell, k.cells, dir.path(),
            {{"w", {" width='30' align='center'", ""}},
             {"n", {" align='center' width='30'", "<font size='1'>"}}});
    }
}

// Each page is the viewer's own file: the next page takes its place, and closing the
// viewer deletes the file it owns. The procedures are reached by name.
TEST_F(ClassPages, TheViewerOwnsEachPageByTheRegisteredNames)
{
    const qint32 c = termClass();
    ui::CallProcedure(mReports::ClassNotesReportName, {c});
    const QString first = viewer()->TempFile();
    EXPECT_TRUE(viewer()->isVisible());
    ui::CallProcedure(mReports::AttendanceGridReportName, {c});
    const QString second = viewer()->TempFile();
    EXPECT_NE(first, second);
    // The title is the third line, after the html and head tags, and shows that the second call
    // replaced the class notes.
    EXPECT_EQ(shownPage().at(2), QStringLiteral("<title>Class List with Attendance Grid</title>"));
    ASSERT_TRUE(viewer()->unload());
    EXPECT_FALSE(QFileInfo::exists(second));
}

// A page that fails half-way (its class's instructors cannot be read) leaves no file,
// the pointer back and no viewer, and the error reaches the caller.
TEST_F(ClassPages, APageThatFailsLeavesNoFileAndThePointerBack)
{
    const qint32 c = termClass();
    // The class is made before the table goes, so both reports find their class and fail only when
    // they come to its instructors.
    runSqlite("DROP TABLE InstructorLink");
    for (auto show : {&mReports::ShowClassNotesReport, &mReports::ShowAttendanceGridReport}) {
        EXPECT_ANY_THROW(show(c));
        EXPECT_EQ(tempFiles(), QStringList());
        EXPECT_FALSE(ui::Hourglass::isShown());
        EXPECT_EQ(viewer(), nullptr);
    }
}

} // namespace
