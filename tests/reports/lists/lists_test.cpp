// The class-grouped lists: which programs, classes and bookings each shows in what
// order, the cells of each kind of row, the class list and the classes list, empty
// pages, chosen patterns, escaping and a failing statement.
#include "listsfixture.h"

#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/globaldata.h"
#include "core/imodlanguage.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tree.h"
#include "platform/ui/windowregistry.h"
#include "reports/lists/classwalk.h"
#include "reports/reportframe.h"
#include "reports/viewer/reportpage.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/frmreports.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "shell/frmsplash.h"
#include "support/firstpart.h"
#include "support/restore.h"

#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <sqlite3.h>
#include <algorithm>
#include <functional>
#include <numeric>

namespace {

using namespace listspage;

const QStringList ListTitles = {
    "Tentative Bookings",
    "Cancelled Bookings",
    "Confirmed Bookings",
    "Waiting List Bookings",
    "No Show Bookings",
    "Students Who Haven't Attended",
    "Parent Alerts",
    "Internal Alerts",
    "All Alerts",
    "Students with Passport Held In the Centre",
    "Students with Passport Out of the Centre",
    "Students with No Passport",
    "Students With Passport Out or No Passport",
    "Class List",
    "Classes List",
};

QStringList allOptions()
{
    return {"<b>Program:</b> (All)<br>", "<b>Instructor:</b> (All)<br>", "<b>Day:</b> (All)<br>",
            "<br><br>"};
}

const QString Spacer = spacerRow(8);

// A booking list's class block starts with its header and heads, each a row on one line.
QStringList classBlockStart(const QString &caption, const QString &lastHead = "OWING")
{
    return {classHeader(8, caption),
            headRow({"BKID", "SID", "NAME", "CONTACT", "HOME PH", "WORK PH", "MOBILE", lastHead})};
}

// A centred cell of a row on one line, its look by class.
QString lineCentred(const QString &value)
{
    return "<td class='c'>" + value + "&nbsp;</td>";
}

// A row of the plain cells on one line: BKID, SID, NAME (left), the four contact cells,
// the last.
QStringList plainRow(qint32 bkid, qint32 sid, const QString &name, const QStringList &contact,
                     const QString &last)
{
    QString line = "<tr>" + lineCentred(QString::number(bkid)) +
                   lineCentred(QString::number(sid)) + "<td class='l'>" + name + "&nbsp;</td>";
    for (const QString &c : contact)
        line += lineCentred(c);
    return {line + last + "</tr>"};
}

const QStringList NoContact = {"", "", "", ""};

} // namespace

// Each list's page title, and which programs, classes and bookings it shows in what
// order: programs by start date (Term 2 was added first), days in Sequence order, a day's
// classes by time, bookings by first then last name (a Null first name first). Classes
// without instructor, on a pattern without a Days row or on the second pattern of one
// Sequence never show.
TEST_F(ListsTest, EachListShowsItsBookingsClassByClass)
{
    ASSERT_EQ(imodGlobalSubs::GetDayNameForSequence(
                  imodGlobalSubs::GetDaySequence(QStringLiteral("Fortnight"))),
              QStringLiteral("Tuesday"));
    struct Case
    {
        const char *title;
        const char *pageTitle;
        QStringList outline;
    };
    const Case cases[] = {
        {"Tentative Bookings",
         "Tentative Bookings",
         {"P:Term 1", "C:Level 2", "B:danT", "C:Level 1", "B:benT"}},
        {"Cancelled Bookings", "Cancelled Bookings", {"P:Term 1", "C:Level 1", "B:danX"}},
        {"Confirmed Bookings",
         "Confirmed Bookings",
         {"P:Term 1", "C:Level 2", "B:eveC", "C:Level 1", "B:nulC", "B:amyC", "C:Level 3", "B:zoeC",
          "C:Level 8", "B:amyO", "B:benO", "P:Term 2", "C:Level 1", "B:catC"}},
        {"Waiting List Bookings",
         "Waiting Bookings",
         {"P:Term 1", "C:Level 1", "B:catW", "C:Level 7", "B:benW", "B:danW"}},
        {"No Show Bookings", "No Show Bookings", {"P:Term 1", "C:Level 1", "B:eveN"}},
        // Current bookings without any attendance mark (nulC has a DNA, catC an attendance).
        {"Students Who Haven't Attended",
         "Students Who Haven't Attended",
         {"P:Term 1", "C:Level 2", "B:danT", "B:eveC", "C:Level 1", "B:amyC", "B:benT", "C:Level 3",
          "B:zoeC", "C:Level 8", "B:amyO", "B:benO"}},
        {"Parent Alerts",
         "Students with Parent Alerts",
         {"P:Term 1", "C:Level 1", "B:amyC", "C:Level 3", "B:zoeC", "C:Level 8", "B:amyO"}},
        {"Internal Alerts",
         "Students with Internal Alerts",
         {"P:Term 1", "C:Level 1", "B:benT", "C:Level 8", "B:benO"}},
        // A booking note lists its booking (nulC) but brings no class in (Level 2, danT).
        {"All Alerts",
         "Students with Alerts",
         {"P:Term 1", "C:Level 1", "B:nulC", "B:amyC", "B:benT", "C:Level 3", "B:zoeC", "C:Level 8",
          "B:amyO", "B:benO"}},
        {"Students with Passport Held In the Centre",
         "Students With Passport Held In the Centre",
         {"P:Term 1", "C:Level 1", "B:nulC", "B:amyC", "C:Level 8", "B:amyO"}},
        {"Students with Passport Out of the Centre",
         "Students With Passport Out of the Centre",
         {"P:Term 1", "C:Level 1", "B:benT", "C:Level 3", "B:zoeC", "C:Level 8", "B:benO"}},
        {"Students with No Passport",
         "Students With No Passport",
         {"P:Term 1", "C:Level 2", "B:danT", "P:Term 2", "C:Level 1", "B:catC"}},
        {"Students With Passport Out or No Passport",
         "Students With Passport Out or No Passport",
         {"P:Term 1", "C:Level 2", "B:danT", "C:Level 1", "B:benT", "C:Level 3", "B:zoeC",
          "C:Level 8", "B:benO", "P:Term 2", "C:Level 1", "B:catC"}},
        // Every class of the patterns, with its confirmed, tentative and catch-up bookings
        // by first name; a catch-up with its session.
        {"Class List",
         "Class List",
         {"P:Term 1", "C:Level 2", "L:Dan Dee<br>", "L:Eve Ezra<br>", "C:Level 1", "L: Nobody<br>",
          "L:Amy Able<br>", "L:Ben Brown<br>", "L:Cat Cole (Session 3)<br>",
          "L:Dan Dee (Session 0)<br>", "C:Level 3", "L:&lt;i&gt;Zoë&lt;/i&gt; &amp; Co<br>",
          "C:Level 7", "C:Level 8", "L:Amy Able<br>", "L:Ben Brown<br>", "P:Term 2", "C:Level 1",
          "L:Cat Cole<br>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const QStringList lines = page(c.title);
        ASSERT_GT(lines.size(), 12);
        // The pages of plain rows write them on one line each, their cells' look by class.
        const bool openRows = QString(c.title).contains("Alerts") ||
                              QString(c.pageTitle).startsWith("Students With Passport Held") ||
                              QString(c.pageTitle).startsWith("Students With Passport Out of") ||
                              QString(c.pageTitle).startsWith("Students With No Passport");
        const QStringList head =
            headLines(c.pageTitle, QString(c.title) == "Class List" ? QStringList()
                                   : openRows                       ? withBlocks(OpenCellStyle)
                                                                    : withBlocks(DataCellStyle));
        EXPECT_EQ(lines.mid(0, head.size()), head);
        EXPECT_EQ(lines.mid(head.size(), 4), allOptions());
        EXPECT_EQ(outline(lines), c.outline);
    }
}

// The whole page of a status list: frame, class header with the instructors in link
// order, heads, the plain cells, the owing worked out from each booking's ledger rows,
// the spacer, one table per program, and the footer naming the product of
// "ProductInfo.txt" at the report clock's time.
TEST_F(ListsTest, ConfirmedBookingsPage)
{
    dir.write("home/ProductInfo.txt", "Dolphin & <Swim>\r\nDolphin\r\n");
    script->answer(ui::vbOK); // no printer on the test machine
    ui::Forms::shared<frmSplash>()->unload();
    script.reset();
    script = std::make_unique<ui::DialogScript>();
    ASSERT_EQ(Global::CentreSettings().ApplicationName(), QStringLiteral("Dolphin & <Swim>"));

    const auto id = [this](const char *name) { return bookingIds.value(QLatin1String(name)); };
    const QString amyOwing = "$40.00"; // charged 100, paid 60
    QStringList expected =
        headLines("Confirmed Bookings", withBlocks(DataCellStyle)) + allOptions();
    expected << "<font size='4'>Term 1</font><br>" << TableLine;
    expected << classBlockStart("Monday 08:00 AM Level 2</b><br>Instructor: Instructor TBA and "
                                "Bob O'Neil &quot;Jr&quot; &nbsp;&nbsp;&nbsp;Program: Term 1")
             << plainRow(id("eveC"), eve, "Eve Ezra", NoContact, lineCentred("$0.00")) << Spacer;
    expected << classBlockStart("Monday 09:30 AM Level 1</b><br>Instructor: Ann Coach "
                                "&nbsp;&nbsp;&nbsp;Program: Term 1")
             << plainRow(id("nulC"), nul, " Nobody", NoContact, lineCentred("$0.00"))
             << plainRow(id("amyC"), amy, "Amy Able",
                         {"Pat Able", "5550 1000", "5550 2000", "0400 000 001"}, lineCentred(amyOwing))
             << Spacer;
    expected << classBlockStart("Tuesday 04:00 PM Level 3</b><br>Instructor: Instructor TBA "
                                "&nbsp;&nbsp;&nbsp;Program: Term 1")
             << plainRow(id("zoeC"), zoe, "&lt;i&gt;Zoë&lt;/i&gt; &amp; Co", NoContact,
                         lineCentred("$0.00"))
             << Spacer;
    expected << classBlockStart("Thursday 10:00 AM Level 8</b><br>Instructor: Ann Coach "
                                "&nbsp;&nbsp;&nbsp;Program: Term 1")
             << plainRow(id("amyO"), amy, "Amy Able",
                         {"Pat Able", "5550 1000", "5550 2000", "0400 000 001"}, lineCentred("$0.00"))
             << plainRow(id("benO"), ben, "Ben Brown", NoContact, lineCentred("$0.00")) << Spacer;
    expected << "</table>"
             << "<br><br>";
    expected << "<font size='4'>Term 2</font><br>" << TableLine;
    expected << classBlockStart("Monday 09:30 AM Level 1</b><br>Instructor: Ann Coach "
                                "&nbsp;&nbsp;&nbsp;Program: Term 2")
             << plainRow(id("catC"), cat, "Cat Cole", NoContact, lineCentred("$0.00")) << Spacer;
    expected << "</table>"
             << "<br><br>";
    expected << Footer.arg("Dolphin &amp; &lt;Swim&gt;") << "</body>"
             << "</html>";
    const QStringList lines = page("Confirmed Bookings");
    EXPECT_EQ(lines, expected);
    Global::CentreSettings().setApplicationName({});
}

// The OWING cell of the other statuses: a credit, a sum above 9999 without separator,
// and keys above 16 bits.
TEST_F(ListsTest, OwingOfOtherStatusesAndLargeKeys)
{
    exec(QStringLiteral("INSERT INTO Students (StudentID, [First Name], [Last Name], Student) "
                        "VALUES (90000, 'Big', 'Key', 'Y')"));
    exec(QStringLiteral("INSERT INTO Bookings (BookingID, StudentID, ClassID, Owing, Status, "
                        "SessionNo) VALUES (70000, 90000, %1, 0, 'Cancelled', 0)")
             .arg(classIds.value("Level 1")));
    ledger(70000, "12.5", "25");
    struct Case
    {
        const char *title;
        qint32 bkid, sid;
        const char *name, *owing;
    };
    const Case cases[] = {
        {"Waiting List Bookings", bookingIds.value("catW"), cat, "Cat Cole", "-$40.00"},
        {"No Show Bookings", bookingIds.value("eveN"), eve, "Eve Ezra", "$12345.50"},
        {"Cancelled Bookings", 70000, 90000, "Big Key", "-$12.50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const QStringList lines = page(c.title);
        const QStringList row = plainRow(c.bkid, c.sid, c.name, NoContact, lineCentred(c.owing));
        EXPECT_TRUE(lines.contains(row.first())) << qPrintable(row.first());
    }
}

// The alert and passport lists' open-bottomed cells (the "border-botton-width" as it is),
// the note rows of the alert lists with every note escaped, All Alerts with its three
// labels also where a note is missing, no note row in the passport lists, and the
// PASSPORT column of Out or No Passport in the plain cells.
TEST_F(ListsTest, AlertAndPassportRows)
{
    const auto id = [this](const char *name) {
        return QString::number(bookingIds.value(QLatin1String(name)));
    };
    const auto openRow = [](const QString &bkid, qint32 sid, const QString &name,
                            const QString &owing, const QStringList &contact = NoContact) {
        // On one line, the cells' open borders by class.
        QString line = "<tr><td class='b'>" + bkid + "&nbsp;</td><td class='i'>" +
                       QString::number(sid) + "&nbsp;</td><td class='n'>" + name + "&nbsp;</td>";
        for (const QString &value : contact)
            line += "<td class='i'>" + value + "&nbsp;</td>";
        return QStringList{line + "<td class='e'>" + owing + "&nbsp;</td></tr>"};
    };
    const QString note = "<tr><td colspan='8' class='t'>";
    const QString zoeName = "&lt;i&gt;Zoë&lt;/i&gt; &amp; Co";
    const QString zoeNote = "&lt;b&gt;Epi-pen&lt;/b&gt;\r\nin bag";
    struct Case
    {
        const char *title;
        QStringList rows; // the rows from the first booking of the class on
        const char *className;
    };
    const Case cases[] = {
        {"Parent Alerts",
         openRow(id("zoeC"), zoe, zoeName, "$0.00")
             << note + "Parent Note: " + zoeNote + "</td></tr>" << Spacer,
         "Level 3"},
        {"Internal Alerts",
         openRow(id("benT"), ben, "Ben Brown", "$0.00")
             << note + "Internal Note: Pays late</td></tr>" << Spacer,
         "Level 1"},
        {"All Alerts",
         openRow(id("nulC"), nul, " Nobody", "$0.00")
             << note + "Parent Note: &nbsp;<br>Internal Note: &nbsp;<br>Booking Note: Needs a "
                       "noodle</td></tr>"
             << openRow(id("amyC"), amy, "Amy Able", "$40.00",
                        {"Pat Able", "5550 1000", "5550 2000", "0400 000 001"})
             << note + "Parent Note: Nut allergy&nbsp;<br>Internal Note: &nbsp;<br>Booking "
                       "Note: </td></tr>"
             << openRow(id("benT"), ben, "Ben Brown", "$0.00")
             << note + "Parent Note: &nbsp;<br>Internal Note: Pays late&nbsp;<br>Booking Note: "
                       "Bring &lt;cap&gt;</td></tr>"
             << Spacer,
         "Level 1"},
        {"Students with Passport Out of the Centre",
         openRow(id("zoeC"), zoe, zoeName, "$0.00") << Spacer, "Level 3"},
        {"Students With Passport Out or No Passport",
         plainRow(bookingIds.value("benT"), ben, "Ben Brown", NoContact, lineCentred("Out "))
             << Spacer,
         "Level 1"},
        {"Students With Passport Out or No Passport",
         plainRow(bookingIds.value("danT"), dan, "Dan Dee", NoContact, lineCentred("None "))
             << Spacer,
         "Level 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const QStringList lines = page(c.title);
        int at = -1;
        for (int i = 0; i < lines.size() && at < 0; ++i)
            if (lines[i].contains(QString(c.className) + "</b><br>Instructor:"))
                at = i;
        ASSERT_GE(at, 0);
        const bool passport = QString(c.title).contains("Out or No");
        EXPECT_TRUE(lines[at + 1].endsWith("<td bgcolor='#C0C0C0' class='h'>" +
                                           QString(passport ? "PASSPORT" : "OWING") +
                                           "</td></tr>"));
        // A note's line break stays in the page.
        const QStringList rows = c.rows.join("\r\n").split("\r\n");
        EXPECT_EQ(lines.mid(at + 2, rows.size()), rows);
    }
}

// The booking lists' cells by class (the class blocks' header, head and spacer cells, the
// rows' cells, the alert lists' note rows) and the classes list's look as the cells of their own
// mark-up did: each page written back in that mark-up lays out every cell and its text in the same
// place.
TEST_F(ListsTest, TheCellsByClassLookAsTheirOwnMarkUp)
{
    ovix::test::ExpectPagesLookAsTheirOwnMarkUp(
        {
            {"Confirmed Bookings",
             "<td colspan='8' bgcolor='#C0C0C0' align='center'><font size='2'><b>Monday 08:00 AM "
             "Level 2</b><br>Instructor: Instructor TBA and Bob O'Neil &quot;Jr&quot; "
             "&nbsp;&nbsp;&nbsp;Program: Term 1</font></td>",
             80},
            {"All Alerts",
             "<td colspan='8' style='border-top-style: none; border-top-width: none'><font "
             "size='2'>Parent Note: Nut allergy&nbsp;<br>Internal Note: &nbsp;<br>Booking Note: "
             "</font></td>",
             50},
            {"Students With Passport Out or No Passport",
             "<td bgcolor='#C0C0C0' align='center'><font size='1'>PASSPORT</font></td>", 60},
            {"Classes List",
             "<td bgcolor='#C0C0C0' align='center'><font size='1'>WAITING</font></td>", 50},
        },
        [this](const QString &title) { return page(title).join(QStringLiteral("\r\n")); },
        dir.path(), OpenCellClasses());
}

// The classes list: the heads once per program, seven centred cells per class, the
// counts worked out from the bookings written (confirmed and tentative; catch-ups are
// no students), the class size, the waiting bookings, and "Instructor TBA" blank only
// where it is the only instructor and the box is ticked.
TEST_F(ListsTest, ClassesListPage)
{
    for (bool showTba : {false, true}) {
        SCOPED_TRACE(showTba);
        Options options;
        options.showTba = showTba;
        const QStringList lines = page("Classes List", options);
        const auto row = [](const QStringList &cells) {
            QString out = "<tr>";
            for (const QString &cell : cells)
                out += lineCentred(cell);
            return out + "</tr>";
        };
        const QString heads =
            headRow({"DAY", "TIME", "LEVEL", "INSTRUCTOR", "STUDENTS", "MAX", "WAITING"});
        QStringList expected = headLines("Classes List", withHeads(DataCellStyle)) + allOptions();
        expected << "<font size='4'>Term 1</font><br>" << TableLine << heads
                 << row({"Monday", "08:00 AM", "Level 2",
                         "Instructor TBA and Bob O'Neil &quot;Jr&quot;", "2", "10", "0"})
                 << row({"Monday", "09:30 AM", "Level 1", "Ann Coach", "3", "10", "1"})
                 << row({"Tuesday", "04:00 PM", "Level 3", showTba ? "" : "Instructor TBA", "1",
                         "10", "0"})
                 << row({"Wednesday", "10:00 AM", "Level 7", "Ann Coach", "0", "10", "2"})
                 << row({"Thursday", "10:00 AM", "Level 8", "Ann Coach", "2", "1", "0"})
                 << "</table>"
                 << "<br><br>";
        expected << "<font size='4'>Term 2</font><br>" << TableLine << heads
                 << row({"Monday", "09:30 AM", "Level 1", "Ann Coach", "1", "10", "0"})
                 << "</table>"
                 << "<br><br>";
        expected << Footer.arg(Global::CentreSettings().ApplicationName().toHtmlEscaped())
                 << "</body>"
                 << "</html>";
        EXPECT_EQ(lines, expected);
    }
}

// The classes list's figures read in pieces of the classes as the walk lists them, against
// figures worked out from the bookings written: a program and classes whose names hold
// quotes, "#", ";" and mark-up, classes of no booking, of waiting ones only and of every
// status, each with its own Max; in pieces of one class, of two and sized by time.
TEST_F(ListsTest, ClassesListFiguresReadInPiecesOfItsClasses)
{
    const QString name = QStringLiteral("Term 'A' #1; <b>&");
    const qint32 programId = program(name, QDate(2026, 6, 1));
    const char *statuses[] = {"Confirmed", "Waiting", "Tentative", "Cancelled", "Catch Up"};
    QStringList expected;
    int booked = 0;
    for (int i = 0; i < 7; ++i) {
        const QString level = QStringLiteral("Level \"%1\" #%1; <b>&").arg(i);
        const qint32 id = addClass(programId, level, QStringLiteral("Friday"), 6 + i, 0,
                                   vb::Currency(100), 3 + i);
        linkInstructor(id, bob);
        int enrolled = 0, waiting = 0;
        // Class 1 has one waiting booking alone; the others bookings of every status.
        for (int b = 0; b < i; ++b) {
            const QString status = QLatin1String(statuses[(b + i) % 5]);
            booking(QStringLiteral("q%1").arg(booked++), id, b % 2 ? amy : zoe, status);
            enrolled += status == QLatin1String("Confirmed") || status == QLatin1String("Tentative");
            waiting += status == QLatin1String("Waiting");
        }
        QString row = "<tr>";
        for (const QString &cell :
             {QStringLiteral("Friday"), QTime(6 + i, 0).toString(QStringLiteral("hh:mm AP")),
              level.toHtmlEscaped(), QStringLiteral("Bob O'Neil &quot;Jr&quot;"),
              QString::number(enrolled), QString::number(3 + i), QString::number(waiting)})
            row += lineCentred(cell);
        expected << row + "</tr>";
    }
    ASSERT_EQ(expected[1].count(lineCentred("1")), 1) << qPrintable(expected[1]); // waiting alone
    const QString heads =
        headRow({"DAY", "TIME", "LEVEL", "INSTRUCTOR", "STUDENTS", "MAX", "WAITING"});
    for (const int piece : {1, 2, int(reports::RowsByClass::ByTime)}) {
        SCOPED_TRACE(piece);
        const auto restore = qScopeGuard(
            [saved = reports::RowsByClass::setClassesPerPiece(piece)] {
                reports::RowsByClass::setClassesPerPiece(saved);
            });
        const QStringList lines = page("Classes List", {name, "", ""});
        const qsizetype at = lines.indexOf(heads);
        ASSERT_GT(at, 0);
        EXPECT_EQ(lines[at - 2], "<font size='4'>Term 'A' #1; &lt;b&gt;&amp;</font><br>");
        EXPECT_EQ(lines.mid(at + 1, expected.size() + 1), expected + QStringList{"</table>"});
    }
}

// The class list's page: no tables, a caption line per class, "<br><br>" after each.
TEST_F(ListsTest, ClassListPage)
{
    Options options;
    options.day = "Tuesday";
    const QStringList lines = page("Class List", options);
    QStringList expected = headLines("Class List");
    expected << "<b>Program:</b> (All)<br>"
             << "<b>Instructor:</b> (All)<br>"
             << "<b>Day: </b>Tuesday<br>"
             << "<br><br>"
             << "<font size='4'>Term 1</font><br>"
             << "<b>Tuesday 04:00 PM Level 3</b><br><b>Instructor: </b>Instructor TBA "
                "&nbsp;&nbsp;&nbsp;<b>Program: </b>Term 1<br>"
             << "&lt;i&gt;Zoë&lt;/i&gt; &amp; Co<br>"
             << "<br><br>" << Footer.arg(Global::CentreSettings().ApplicationName().toHtmlEscaped())
             << "</body>"
             << "</html>";
    EXPECT_EQ(lines, expected);
}

namespace {

// The statements that read a program's bookings, and what they owe, counted while a
// watcher is set.
int bookingStatements = 0, owingStatements = 0;
void countBookingStatements(const QString &jetSql)
{
    if (jetSql.contains(QLatin1String("FROM Classes, Bookings, Students, Programs")) ||
        jetSql.contains(QLatin1String("FROM (Bookings INNER JOIN Students")))
        ++bookingStatements;
    if (jetSql.contains(QLatin1String("FROM (Payments INNER JOIN Bookings")))
        ++owingStatements;
}

} // namespace

// A program's bookings (and on the status lists what they owe) are read in pieces of its
// classes, each piece a statement of its own, so that another workstation's save goes
// through between two: every list gives the page it gives with one statement a program,
// byte for byte, whatever the pieces' size.
TEST_F(ListsTest, BookingsReadInPiecesOfClassesGiveTheWholePage)
{
    // Both pages list both terms; each term's classes read a piece at a time.
    const auto classesOf = [](qint32 programId) {
        jet::Recordset rs(
            Global::DbConnection(),
            QStringLiteral("SELECT COUNT(*) FROM Classes WHERE ProgramID = %1").arg(programId));
        return rs.value(0).toInt();
    };
    const int classes1 = classesOf(term1), classes2 = classesOf(term2);
    ASSERT_GT(classes1, 3);
    const auto restore = qScopeGuard(
        [saved = reports::RowsByClass::setClassesPerPiece(1'000'000)] {
            reports::RowsByClass::setClassesPerPiece(saved);
            jet::setStatementWatcher(nullptr);
        });
    QHash<QString, QStringList> whole;
    for (const QString &title : ListTitles)
        whole.insert(title, page(title));
    for (const int piece : {1, 3}) {
        SCOPED_TRACE(piece);
        reports::RowsByClass::setClassesPerPiece(piece);
        for (const QString &title : ListTitles) {
            SCOPED_TRACE(title.toStdString());
            bookingStatements = owingStatements = 0;
            jet::setStatementWatcher(&countBookingStatements);
            const QStringList lines = page(title);
            jet::setStatementWatcher(nullptr);
            EXPECT_EQ(lines, whole.value(title));
            if (title != QLatin1String("Confirmed Bookings") &&
                title != QLatin1String("Class List"))
                continue;
            // The pieces are of the classes each program lists, in the order it lists them:
            // a class the page does not list is not read.
            QList<int> listed;
            for (const QString &line : lines) {
                if (line.startsWith(QLatin1String("<font size='4'>")))
                    listed << 0;
                else if ((line.contains(QLatin1String("<b>Instructor: </b>")) ||
                          line.contains(QLatin1String("<br>Instructor: "))) &&
                         !listed.isEmpty())
                    ++listed.last(); // a class's caption
            }
            ASSERT_EQ(listed.size(), 2);
            EXPECT_LT(listed.at(0) + listed.at(1), classes1 + classes2);
            const int pieces =
                (listed.at(0) + piece - 1) / piece + (listed.at(1) + piece - 1) / piece;
            EXPECT_EQ(bookingStatements, pieces);
            if (title == QLatin1String("Confirmed Bookings")) {
                EXPECT_EQ(owingStatements, pieces);
            }
        }
    }
}

namespace {

// While it lives, the virtual machine's steps of each statement the program's connection
// runs, counted as each ends: the work each did under one lock of the file.
class StepsPerStatement
{
public:
    StepsPerStatement()
        : m_db(Global::DbConnection().openHandle())
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_PROFILE, onEnd, this);
    }
    ~StepsPerStatement() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StepsPerStatement(const StepsPerStatement &) = delete;
    StepsPerStatement &operator=(const StepsPerStatement &) = delete;

    int most = 0;
    QString mostSql;

private:
    static int onEnd(unsigned, void *self, void *statement, void *)
    {
        auto *me = static_cast<StepsPerStatement *>(self);
        auto *stmt = static_cast<sqlite3_stmt *>(statement);
        // Taken and set back, so that a statement kept for its next run counts afresh.
        const int steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
        if (steps > me->most) {
            me->most = steps;
            me->mostSql = QString::fromUtf8(sqlite3_sql(stmt));
        }
        return 0;
    }
    sqlite3 *m_db;
};

} // namespace

// The programs a page lists are read in ranges of their keys, each range a statement of its
// own that tests the classes of its programs alone, so that no statement holds the file while
// it tests every class of the file (on the big file, 2 s under one read lock beside the
// others' saves); the page still lists the programs the whole statement gives, in its order
// (the start dates run against the keys). Forty programs of two classes each: the ranges
// grow at most twofold from one program, so that however a busy machine times them, none
// tests more than half of the programs (a range of n programs comes after at least n - 1
// programs tested); the largest costs no more than the dearest run of half of them in the
// walk's order, which the test reads itself, and that is well under the one statement.
TEST_F(ListsTest, TheProgramsOfAPageAreReadInRangesNotInOneStatement)
{
    for (int i = 1; i <= 40; ++i) {
        const qint32 id = program(QStringLiteral("Range %1").arg(i, 2, 10, QLatin1Char('0')),
                                  QDate(2025, 12, 31).addDays(-i));
        for (const int hour : {9, 10}) {
            const qint32 cls =
                addClass(id, QStringLiteral("Level 1"), QStringLiteral("Monday"), hour, 0);
            linkInstructor(cls, ann);
            booking(QStringLiteral("range%1/%2").arg(i).arg(hour), cls, amy,
                    QStringLiteral("Confirmed"));
        }
    }
    reports::ReportRun all;
    all.filter = {"%", "%", "%", "%"};
    namespace L = reports::lists;
    const QString notAttended = QStringLiteral(
        "Tmp.StudentID NOT IN (SELECT StudentID FROM Attend WHERE Attend.BKID = Tmp.BookingID) "
        "AND ((Tmp.Status = 'Confirmed') OR (Tmp.Status='Tentative'))");
    const struct
    {
        const char *title;
        std::function<QString(const QString &programs)> of;
    } pages[] = {
        {"Confirmed Bookings",
         [&](const QString &programs) {
             return L::StatusProgramQuery(all, QStringLiteral("Confirmed"), programs);
         }},
        {"Students Who Haven't Attended",
         [&](const QString &programs) {
             return L::ConditionProgramQuery(all, notAttended, programs);
         }},
        {"Class List", [&](const QString &programs) { return L::VariantBProgramQuery(all, programs); }},
    };
    // Every program in the walk's order, and each run of half of them as a range tests it.
    QStringList order;
    for (jet::Recordset rs(Global::DbConnection(),
                           QStringLiteral("SELECT ProgramID FROM Programs ORDER BY StartDate, "
                                          "ProgramID"));
         !rs.eof(); rs.moveNext())
        order << rs.value(0).toString();
    const qsizetype half = (order.size() + 1) / 2;
    const auto stepsOf = [](const QString &sql, QStringList *listed = nullptr) {
        StepsPerStatement steps;
        jet::Recordset rs(Global::DbConnection(), Global::AdaptSql(sql));
        for (; !rs.eof(); rs.moveNext())
            if (listed)
                *listed << QStringLiteral("P:") + rs.value(1).toString();
        rs.close();
        return steps.most;
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.title);
        QStringList listed;
        const int wholeSteps = stepsOf(p.of(QString()), &listed);
        ASSERT_GE(listed.size(), 40);
        int halfSteps = 0;
        for (qsizetype from = 0; from + half <= order.size(); ++from)
            halfSteps = std::max(
                halfSteps, stepsOf(p.of(QStringLiteral("Classes.ProgramID In (") +
                                        order.mid(from, half).join(QStringLiteral(", ")) +
                                        QLatin1Char(')'))));
        EXPECT_LT(halfSteps, wholeSteps * 3 / 4);
        StepsPerStatement steps;
        const QStringList lines = page(QString::fromLatin1(p.title));
        QStringList headings;
        for (const QString &line : outline(lines))
            if (line.startsWith(QLatin1String("P:")))
                headings << line;
        EXPECT_EQ(headings, listed);
        EXPECT_LE(steps.most, halfSteps) << qPrintable(steps.mostSql);
    }
}

// Each class of the walk holds its own row's values, though the class before it held the
// same time, day, level or program, a level that begins the same, or a level where this
// one has none.
TEST_F(ListsTest, EachWalkedClassHoldsItsOwnRowsValues)
{
    const qint32 shared = program(QStringLiteral("Shared"), QDate(2025, 1, 6));
    const struct
    {
        const char *level; // nullptr: none
        const char *day;
        int hour;
    } classes[] = {
        {"Level 1", "Monday", 9},  {"Level 2", "Monday", 9},   {"Level 2", "Tuesday", 9},
        {nullptr, "Tuesday", 9},   {"Level 1", "Monday", 10},  {"Level 10", "Monday", 10},
        {"Level 1", "Monday", 11}, {"", "Monday", 11},
    };
    QList<qint32> ids;
    for (const auto &c : classes) {
        const qint32 id = addClass(shared, QString::fromLatin1(c.level ? c.level : "x"),
                                   QString::fromLatin1(c.day), c.hour, 0);
        if (!c.level)
            exec(QStringLiteral("UPDATE Classes SET Description = Null WHERE ClassID = %1").arg(id));
        linkInstructor(id, ann);
        ids << id;
    }
    reports::ReportRun run;
    run.filter = {"%", "%", "%", "%"};
    namespace L = reports::lists;
    reports::WalkHooks hooks;
    QList<reports::WalkClass> walked;
    hooks.eachClass = [&](const reports::WalkClass &cls) {
        if (cls.programId == shared)
            walked << cls;
    };
    reports::WalkClasses(run,
                         {L::VariantAProgramQuery(run),
                          [&run](qint32 p) { return L::VariantAClassQuery(run, p); }, QString(),
                          [&run](const QString &c) { return L::VariantAProgramQuery(run, c); }},
                         hooks);
    ASSERT_EQ(walked.size(), ids.size());
    for (const reports::WalkClass &cls : walked) {
        SCOPED_TRACE(cls.classId);
        EXPECT_TRUE(ids.contains(cls.classId));
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT [Day], Description, [Time] FROM Classes WHERE "
                                         "ClassID = %1")
                              .arg(cls.classId));
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(cls.day, rs.value(0));
        EXPECT_EQ(cls.description, rs.value(1));
        EXPECT_EQ(cls.description.isNull(), rs.value(1).isNull());
        EXPECT_EQ(cls.time, rs.value(2));
        EXPECT_EQ(cls.program, QVariant(QStringLiteral("Shared")));
    }
}

// A program's pieces of bookings take the classes that fit in the time a piece aims at, by
// the time a class costs over the fixed time of a piece, also across programs: a program's
// last piece, cut short by its end, neither makes the next program's first piece twice what
// fits (on the big file, 400-500 ms under one read lock at each program's start, where 250 ms
// is the aim) nor starts it again from the few classes it read. Over a slow link a piece's
// requests alone take a quarter second: the pieces still grow (sized by the last one's time
// alone, every piece was one class), while dear classes keep them small and no piece holds
// the file past the bound the others' saves wait behind. A clock of the test's own times each
// piece: a fixed cost and a cost a class. A program of seven classes, then one of twelve.
TEST_F(ListsTest, EachPieceOfBookingsTakesTheClassesThatFitOverItsFixedCost)
{
    const qint32 seven = addProgram(QStringLiteral("Seven")),
                 twelve = addProgram(QStringLiteral("Twelve"));
    for (int hour = 0; hour < 12; ++hour) {
        if (hour < 7)
            addClass(seven, QStringLiteral("Level 1"), QStringLiteral("Monday"), hour, 0);
        addClass(twelve, QStringLiteral("Level 1"), QStringLiteral("Monday"), hour, 0);
    }
    const auto classes = [this](qint32 programId, const QString &condition) {
        return value(QStringLiteral("SELECT COUNT(*) FROM Classes WHERE ProgramID = %1")
                         .arg(programId) +
                     reports::lists::AndClasses(condition))
            .toInt();
    };
    const struct
    {
        const char *link;
        qint64 fixedMs, perClassMs;
        int mostClasses, mostPieces; // of the twelve's pieces
        qint64 mostHeldMs;           // of any piece
    } cases[] = {
        // 250 ms holds four classes: the seven read 2, 4, then 1 of 4 asked.
        {"four classes a piece", 10, 50, 4, 3, 250},
        // Every piece quick: the seven read 2, 4, then 1 of 8 asked; the twelve at once.
        {"quick", 1, 0, 12, 1, 250},
        // A piece holds about twice its fixed cost: the seven read 2, 4, then 1 of 8 asked;
        // the twelve at once.
        {"a quarter second a piece", 250, 2, 12, 1, 500},
        // One class is past the aim: a class a piece, and now and then two that measure
        // a class's cost again; the seven's second piece, before a class's cost is known,
        // within the bound.
        {"dear classes", 250, 300, 2, 12, jet::GroupSizes::MostHoldMs},
    };
    qint64 now = 0;
    // The piece size and the clock put back however the test ends (the clock reads `now`).
    ovix::test::Restore restore;
    restore.undo([saved = reports::RowsByClass::setClassesPerPiece(reports::RowsByClass::ByTime)] {
        reports::RowsByClass::setClassesPerPiece(saved);
    });
    restore.undo([saved = reports::RowsByClass::setPieceClock([&now] {
                      return jet::HeldClock([&now] { return now; }, [] { return qint64(0); });
                  })] { reports::RowsByClass::setPieceClock(saved); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        reports::ReportRun run;
        reports::RowsByClass rows;
        QList<int> pieces;
        qint64 mostHeld = 0;
        for (const qint32 programId : {seven, twelve}) {
            pieces.clear();
            rows.read(run.rsBookings, programId,
                      [&, programId](const QString &condition) {
                          const int read = classes(programId, condition);
                          pieces << read;
                          now += c.fixedMs + c.perClassMs * read;
                          mostHeld = std::max(mostHeld, c.fixedMs + c.perClassMs * read);
                          return reports::lists::ListBookingQuery(
                              programId, QStringLiteral("Bookings.Status='Confirmed'"), QString(),
                              condition);
                      },
                      2, {0});
        }
        EXPECT_LE(*std::max_element(pieces.cbegin(), pieces.cend()), c.mostClasses)
            << ::testing::PrintToString(pieces);
        EXPECT_LE(pieces.size(), c.mostPieces) << ::testing::PrintToString(pieces);
        EXPECT_LE(mostHeld, c.mostHeldMs);
    }
}

// While the run asks for its turn of the event loop every few milliseconds (its viewer on
// its way), a program's bookings are read in pieces that aim within a few of those, the
// run's turn before each: the engine's steps come between the statements, though no line
// is written while a program is read. A piece costs 30 ms a class by the test's clock; a
// run that asks for its turn at once reads a class a piece after the first (now and then
// two, that measure a class's cost again), with its turn before every piece; one that asks
// seldom reads them as large as ever.
TEST_F(ListsTest, TheRunsTurnComesBeforeEachPieceOfAProgramsBookings)
{
    const qint32 twelve = addProgram(QStringLiteral("Twelve"));
    for (int hour = 0; hour < 12; ++hour)
        addClass(twelve, QStringLiteral("Level 1"), QStringLiteral("Monday"), hour, 0);
    qint64 now = 0;
    ovix::test::Restore restore;
    restore.undo([saved = reports::RowsByClass::setClassesPerPiece(reports::RowsByClass::ByTime)] {
        reports::RowsByClass::setClassesPerPiece(saved);
    });
    restore.undo([saved = reports::RowsByClass::setPieceClock([&now] {
                      return jet::HeldClock([&now] { return now; }, [] { return qint64(0); });
                  })] { reports::RowsByClass::setPieceClock(saved); });
    const struct
    {
        const char *run;
        qint64 everyMs;
        bool shortPieces; // turns before each, at most two classes after the first
    } cases[] = {
        {"viewer on its way", 0, true},
        {"first part shown", 1000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.run);
        reports::ReportRun run;
        reports::RowsByClass rows;
        reports::ReportPage page(dir.file(QStringLiteral("turns.htm")));
        QStringList events;
        QList<int> pieces;
        reports::ReportPage::Progress turns([&](reports::ReportPage &at) {
            EXPECT_EQ(&at, &page);
            events << QStringLiteral("turn");
        });
        turns.setEvery(c.everyMs);
        rows.read(run.rsBookings, twelve,
                  [&](const QString &condition) {
                      const int read =
                          value(QStringLiteral("SELECT COUNT(*) FROM Classes WHERE ProgramID = "
                                               "%1")
                                    .arg(twelve) +
                                reports::lists::AndClasses(condition))
                              .toInt();
                      pieces << read;
                      events << QStringLiteral("piece");
                      now += 30 * read;
                      return reports::lists::ListBookingQuery(
                          twelve, QStringLiteral("Bookings.Status='Confirmed'"), QString(),
                          condition);
                  },
                  2, {0});
        ASSERT_GE(pieces.size(), 2) << ::testing::PrintToString(pieces);
        EXPECT_EQ(std::accumulate(pieces.cbegin(), pieces.cend(), 0), 12);
        EXPECT_EQ(*std::max_element(pieces.cbegin() + 1, pieces.cend()) <= 2, c.shortPieces)
            << ::testing::PrintToString(pieces);
        if (c.shortPieces) {
            QStringList expected;
            for (qsizetype i = 0; i < pieces.size(); ++i)
                expected << QStringLiteral("turn") << QStringLiteral("piece");
            EXPECT_EQ(events, expected);
        }
    }
}

// A page's first part is written from the first pieces of a program's bookings, not after
// its last, nor after every program has been tested: the walk tests the programs a few at a
// time in the order it lists them and reads a program's classes piece by piece in the order
// it lists them, as the page comes to them. A program of twenty classes (listed before both
// terms and ten more programs), a class a piece, a part limit of a few classes' rows: each
// page family of the walk ends its first part after a few pieces, with a program or two
// tested, reads every class in all, and writes the page it writes when the run reads its
// pieces by their time; none reads a whole program's bookings before its first part.
TEST_F(ListsTest, APagesFirstPartIsWrittenFromItsFirstPiecesNotAfterItsProgram)
{
    const qint32 big = program(QStringLiteral("Big"), QDate(2026, 1, 5));
    QSet<qint32> bigClasses;
    for (int i = 0; i < 20; ++i) {
        const qint32 id = addClass(big, QStringLiteral("Level 1"), QStringLiteral("Monday"),
                                   6 + i / 2, (i % 2) * 30, vb::Currency(100), 10);
        linkInstructor(id, ann);
        bigClasses.insert(id);
        // Ben's internal note and Amy's note make a row on the alert lists too.
        booking(QStringLiteral("big%1a").arg(i), id, ben, QStringLiteral("Confirmed"));
        booking(QStringLiteral("big%1b").arg(i), id, amy, QStringLiteral("Confirmed"));
    }
    for (int i = 1; i <= 10; ++i) {
        const qint32 later =
            program(QStringLiteral("Later %1").arg(i), QDate(2026, 3, 1).addDays(i));
        const qint32 id =
            addClass(later, QStringLiteral("Level 1"), QStringLiteral("Monday"), 9, 0);
        linkInstructor(id, ann);
        booking(QStringLiteral("later%1").arg(i), id, ben, QStringLiteral("Confirmed"));
    }
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    restore.undo([saved = reports::RowsByClass::setClassesPerPiece(reports::RowsByClass::ByTime)] {
        reports::RowsByClass::setClassesPerPiece(saved);
    });
    const struct
    {
        const char *title;
        int partLimit; // a few classes' rows
    } pages[] = {
        {"Confirmed Bookings", 4000},
        {"All Alerts", 4000},
        {"Class List with Attendance Grid", 4000},
        {"Class List with Full Student Details", 4000},
        {"Class List with Summary Data", 4000},
        {"Class List with Assessments", 4000},
        {"Classes List", 1500},
    };
    for (const auto &p : pages) {
        const QString title = QString::fromLatin1(p.title);
        SCOPED_TRACE(p.title);
        ui::HtmlView::setPartLimit(p.partLimit);
        const QStringList byTime = page(title);
        const auto saved = reports::RowsByClass::setClassesPerPiece(1);
        reports::ReportRun run;
        setUpRun(run, title, Options());
        run.tempFile = dir.file(QStringLiteral("first.htm"));
        const ovix::test::FirstPartReads reads = ovix::test::ReadsAtFirstPart(run);
        reports::RowsByClass::setClassesPerPiece(saved);
        ovix::test::ExpectFirstPartFromFirstReads(reads, bigClasses, 12);
        QString text = QString::fromUtf8(readBytes(run.tempFile).mid(3));
        text.chop(2);
        EXPECT_EQ(text.split(QStringLiteral("\r\n")), byTime);
        QFile::remove(run.tempFile);
    }
}

// A program's rows kept as stored give each value as the record set gives it, and the
// frame writes each as the cell of that value: texts (one with mark-up and an expression
// of two), whole numbers, an amount, a date, Null and a column left unread (which is not
// kept); in pieces of one class or all at once.
TEST_F(ListsTest, KeptRowsGiveTheRecordsetsValuesAndCells)
{
    exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2018-08-01#, Notes = '<b>\"Q\"</b> & #1;' "
                        "WHERE StudentID = %1")
             .arg(amy));
    exec(QStringLiteral("UPDATE Bookings SET Owing = 12.5 WHERE BookingID = %1")
             .arg(bookingIds.value("amyC")));
    const auto sql = [this](const QString &classes) {
        return QStringLiteral("SELECT Bookings.BookingID, Bookings.ClassID, Students.[First Name] & ' ' & "
                              "Students.[Last Name] AS Student, Bookings.Owing, Students.[Date of "
                              "Birth], Students.Notes, Bookings.SessionNo, Bookings.Status FROM "
                              "Classes, Bookings, Students WHERE Classes.ClassID = Bookings.ClassID "
                              "AND Bookings.StudentID = Students.StudentID AND Classes.ProgramID = %1")
                   .arg(term1) +
               reports::lists::AndClasses(classes) + QStringLiteral(" ORDER BY Bookings.BookingID");
    };
    // The record set's own values, by booking.
    QHash<qint32, QVariantList> expected;
    {
        jet::Recordset rs(Global::DbConnection(), sql(QString()));
        for (; !rs.eof(); rs.moveNext()) {
            QVariantList row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << rs.value(i);
            expected.insert(row[0].toInt(), row);
        }
    }
    ASSERT_GT(expected.size(), 5);
    const QString path = dir.file(QStringLiteral("cells.htm"));
    bool escaped = false;
    for (const int piece : {1, 1'000'000}) {
        SCOPED_TRACE(piece);
        reports::ReportRun run;
        reports::RowsByClass rows;
        {
            const auto restore = qScopeGuard(
                [saved = reports::RowsByClass::setClassesPerPiece(piece)] {
                    reports::RowsByClass::setClassesPerPiece(saved);
                });
            // Every column but SessionNo (6) read.
            rows.read(run.rsBookings, term1, sql, 1, {0, 2, 3, 4, 5, 7});
        }
        int seen = 0;
        for (const qint32 classId : classIds) {
            for (const reports::KeptRow &row : rows.of(classId)) {
                ++seen;
                const QVariantList want = expected.value(row.at(0).toInt());
                ASSERT_EQ(row.columns(), want.size());
                for (int i = 0; i < want.size(); ++i) {
                    const QVariant got = row.at(i);
                    const QVariant value = i == 6 ? QVariant() : want[i];
                    EXPECT_EQ(got.isNull(), value.isNull()) << i;
                    EXPECT_EQ(got.typeId(), value.typeId()) << i;
                    EXPECT_EQ(got, value) << i;
                }
                // Each cell from the kept value and from the record set's.
                QStringList cells[2];
                for (const bool kept : {true, false}) {
                    {
                        reports::ReportPage page(path);
                        reports::ReportFrame frame(page);
                        for (int i = 0; i < want.size(); ++i) {
                            if (kept) {
                                reports::CentredCell(frame, row, i);
                                reports::LeftCell(frame, row, i);
                            } else {
                                frame.centredCell(row.at(i));
                                frame.leftCell(row.at(i));
                            }
                        }
                        page.close();
                    }
                    cells[kept] = QString::fromUtf8(readBytes(path)).split("\r\n");
                }
                EXPECT_EQ(cells[true], cells[false]);
                escaped = escaped || cells[true].join(QString()).contains(
                                         "&lt;b&gt;&quot;Q&quot;&lt;/b&gt; &amp; #1;");
            }
        }
        EXPECT_EQ(seen, expected.size());
        // Of each row's eight columns, only the six read and its class are kept.
        EXPECT_EQ(rows.keptValues(), 7 * seen);
    }
    EXPECT_TRUE(escaped);
}

// Nothing to show: the title lines, the options chosen and the footer, no table and no
// message, in every list.
TEST_F(ListsTest, EmptyPages)
{
    Options options;
    options.day = "Sunday";
    for (const QString &title : ListTitles) {
        SCOPED_TRACE(qPrintable(title));
        const QStringList lines = page(title, options);
        const qsizetype at = bodyAt(lines);
        ASSERT_GE(at, 8);
        ASSERT_EQ(lines.size(), at + 7);
        EXPECT_EQ(lines.mid(at, 4),
                  (QStringList{"<b>Program:</b> (All)<br>", "<b>Instructor:</b> (All)<br>",
                               "<b>Day: </b>Sunday<br>", "<br><br>"}));
        EXPECT_EQ(lines[at + 4],
                  Footer.arg(Global::CentreSettings().ApplicationName().toHtmlEscaped()));
    }
}

// A chosen program, day or instructor is a pattern: "%" and "_" typed are wildcards (a
// program chosen as "Term _" lists both terms); a chosen instructor keeps the classes
// they teach, whose header names every instructor of the class.
TEST_F(ListsTest, ChosenOptionsArePatterns)
{
    struct Case
    {
        Options options;
        QStringList outline;
    };
    const Case cases[] = {
        {{"Term _", "", ""},
         {"P:Term 1", "C:Level 2", "B:eveC", "C:Level 1", "B:nulC", "B:amyC", "C:Level 3", "B:zoeC",
          "C:Level 8", "B:amyO", "B:benO", "P:Term 2", "C:Level 1", "B:catC"}},
        {{"Term 2", "", ""}, {"P:Term 2", "C:Level 1", "B:catC"}},
        {{"", "T%", ""}, {"P:Term 1", "C:Level 3", "B:zoeC", "C:Level 8", "B:amyO", "B:benO"}},
        {{"", "", "Bob O'Neil \"Jr\""}, {"P:Term 1", "C:Level 2", "B:eveC"}},
        {{"", "", "% TBA"}, {"P:Term 1", "C:Level 2", "B:eveC", "C:Level 3", "B:zoeC"}},
        {{"Term%", "Monday", "Ann%"},
         {"P:Term 1", "C:Level 1", "B:nulC", "B:amyC", "P:Term 2", "C:Level 1", "B:catC"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            qPrintable(c.options.program + "|" + c.options.day + "|" + c.options.instructor));
        const QStringList lines = page("Confirmed Bookings", c.options);
        EXPECT_EQ(outline(lines), c.outline);
        if (!c.options.instructor.isEmpty()) {
            EXPECT_EQ(lines[bodyAt(lines) + 1],
                      "<b>Instructor: </b>" + c.options.instructor.toHtmlEscaped() + "<br>");
        }
    }
    const QStringList lines = page("Confirmed Bookings", {"", "", "Bob O'Neil \"Jr\""});
    EXPECT_TRUE(lines.contains(classHeader(8, "Monday 08:00 AM Level 2</b><br>Instructor: "
                                              "Instructor TBA and Bob O'Neil &quot;Jr&quot; "
                                              "&nbsp;&nbsp;&nbsp;Program: Term 1")));
}

// Quotes, "#", ";" and mark-up in a chosen program and instructor reach the statements
// as text and the page escaped, in every list.
TEST_F(ListsTest, NamesWithQuotesAndMarkUp)
{
    // The booking lists' heads, made once a page, with the language file's Mobile head.
    dir.write(QStringLiteral("home/Language.ini"),
              ("[" + imodLanguage::GetUserLanguageId() + "]\nMobile=T\u00e9l \"M\" #1; <b>&\n")
                  .toUtf8());
    const QString mobileHead =
        QStringLiteral("<td bgcolor='#C0C0C0' class='h'>T\u00c9L &quot;M&quot; #1; &lt;B&gt;&amp;</td>");
    const QString name = QStringLiteral("Term 'A' #1; <b>&");
    const qint32 programId = program(name, QDate(2026, 6, 1));
    const qint32 classId =
        addClass(programId, QStringLiteral("Level <9>"), QStringLiteral("Friday"), 10, 0);
    linkInstructor(classId, bob);
    booking(QStringLiteral("zoeQ"), classId, zoe, QStringLiteral("Confirmed"));
    for (const QString &title : ListTitles) {
        SCOPED_TRACE(qPrintable(title));
        const QStringList lines = page(title, {name, "", "Bob O'Neil \"Jr\""});
        const QString text = lines.join('\n');
        const qsizetype at = bodyAt(lines);
        EXPECT_EQ(lines[at], QStringLiteral("<b>Program: </b>Term 'A' #1; &lt;b&gt;&amp;<br>"));
        EXPECT_EQ(lines[at + 1],
                  QStringLiteral("<b>Instructor: </b>Bob O'Neil &quot;Jr&quot;<br>"));
        EXPECT_FALSE(text.contains("<i>")) << qPrintable(text);
        EXPECT_FALSE(text.contains("<b>&")) << qPrintable(text);
        EXPECT_FALSE(text.contains("<B>&")) << qPrintable(text);
        EXPECT_EQ(text.contains(mobileHead), text.contains(">BKID</td>")) << qPrintable(text);
        const bool listsZoe = title != "Cancelled Bookings" && title != "Tentative Bookings" &&
                              title != "Waiting List Bookings" && title != "No Show Bookings" &&
                              title != "Internal Alerts" && title != "Students with No Passport" &&
                              title != "Students with Passport Held In the Centre";
        EXPECT_EQ(text.contains("<font size='4'>Term 'A' #1; &lt;b&gt;&amp;</font><br>"), listsZoe);
        if (title != "Classes List") {
            EXPECT_EQ(text.contains("&lt;i&gt;Zoë&lt;/i&gt; &amp; Co"), listsZoe);
        }
        // The class's caption: its level and instructor escaped once.
        EXPECT_EQ(text.contains("Level &lt;9&gt;"), listsZoe) << qPrintable(text);
        EXPECT_EQ(text.count("Bob O'Neil &quot;Jr&quot;"), listsZoe ? 2 : 1) << qPrintable(text);
        for (const char *twice : {"&amp;quot;", "&amp;lt;", "&amp;gt;", "&amp;amp;"})
            EXPECT_FALSE(text.contains(twice)) << twice;
    }
}

// The fifteen lists are registered: their titles can be run and their nodes of the report
// tree are enabled.
TEST_F(ListsTest, ListsAreRegistered)
{
    auto *w = static_cast<frmReports *>(ui::LoadWindowByName(QStringLiteral("frmReports")));
    QStringList enabled;
    for (QTreeWidgetItemIterator it(w->tree); *it; ++it)
        if ((*it)->flags() & Qt::ItemIsEnabled)
            enabled << (*it)->text(0);
    for (const QString &title : ListTitles) {
        EXPECT_TRUE(reports::IsReportAvailable(title)) << qPrintable(title);
        EXPECT_TRUE(enabled.contains(title)) << qPrintable(title);
    }
    w->unload();
}

// A statement that fails, run from the options window: "Oops!" with the error, no page
// left behind, no viewer.
TEST_F(ListsTest, FailingStatementThroughTheOptionsWindow)
{
    expectFailingRuns({"Confirmed Bookings", "All Alerts", "Class List", "Classes List"});
}

// A program whose classes all lie on a day pattern the day walk never reaches is listed
// with its heading and an empty table (the classes list: its head row only).
TEST_F(ListsTest, ProgramOnlyOnDaysTheWalkMisses)
{
    const qint32 programId = program(QStringLiteral("Holiday Camp"), QDate(2026, 7, 1));
    const qint32 classId =
        addClass(programId, QStringLiteral("Camp"), QStringLiteral("Someday"), 9, 0);
    linkInstructor(classId, ann);
    booking(QStringLiteral("amyH"), classId, amy, QStringLiteral("Confirmed"));
    Options options;
    options.program = QStringLiteral("Holiday Camp");
    QStringList lines = page("Confirmed Bookings", options);
    EXPECT_EQ(lines.mid(bodyAt(lines) + 4, 4),
              (QStringList{"<font size='4'>Holiday Camp</font><br>", TableLine, "</table>",
                           "<br><br>"}));
    lines = page("Classes List", options);
    EXPECT_EQ(lines.mid(bodyAt(lines) + 4, 2),
              (QStringList{"<font size='4'>Holiday Camp</font><br>", TableLine}));
    EXPECT_EQ(lines.mid(bodyAt(lines) + 7, 2), (QStringList{"</table>", "<br><br>"}));
}

// The common booking select of the class lists that follow the walk: the list's nineteen
// columns, then SessionNo and Date of Birth, for the bookings of the program's classes that
// meet the condition, by first and last name (here those of one class).
TEST_F(ListsTest, CommonBookingSelect)
{
    exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2019-05-04# WHERE StudentID = %1")
             .arg(amy));
    reports::RunRecordset rs;
    rs.open(reports::lists::CommonBookingQuery(
        term1, QStringLiteral("Bookings.Status='Catch Up' OR Bookings.Status='Confirmed'")));
    ASSERT_EQ(rs.fieldCount(), 21);
    QStringList rows;
    for (; !rs.eof(); rs.moveNext())
        if (rs.value(2).toInt() == classIds.value("Level 1"))
            rows << rs.value(0).toString() + "|" + rs.value(11).toString() + "|" +
                    rs.value(17).toString() + "|" + rs.value(19).toString() + "|" +
                    rs.value(20).toDate().toString(Qt::ISODate);
    const auto id = [this](const char *name) { return QString::number(bookingIds.value(name)); };
    EXPECT_EQ(rows,
              (QStringList{id("nulC") + "| Nobody||0|", id("amyC") + "|Amy Able|Nut allergy|0|2019-05-04",
                           id("catU3") + "|Cat Cole||3|", id("danU0") + "|Dan Dee||0|"}));
}

// Days run in Sequence order whatever the time: a "Mon/Wed" class at 07:00 comes after the
// Monday classes and before Tuesday's. A class whose only instructor lacks a last name is
// listed, in its place.
TEST_F(ListsTest, DayPatternsInSequenceAndNamelessInstructors)
{
    const qint32 early =
        addClass(term1, QStringLiteral("Level 9"), QStringLiteral("Mon/Wed"), 7, 0);
    linkInstructor(early, ann);
    booking(QStringLiteral("danE"), early, dan, QStringLiteral("Confirmed"));
    const qint32 nameless = addInstructor(QStringLiteral("Cher"), QStringLiteral("X"));
    exec(QStringLiteral("UPDATE Students SET [Last Name] = Null WHERE StudentID = (SELECT "
                        "StudentID FROM Instructors WHERE InstructorID = %1)")
             .arg(nameless));
    const qint32 taught =
        addClass(term1, QStringLiteral("Level 10"), QStringLiteral("Monday"), 6, 0);
    linkInstructor(taught, nameless);
    booking(QStringLiteral("amyH"), taught, amy, QStringLiteral("Confirmed"));
    EXPECT_EQ(outline(page("Confirmed Bookings")),
              (QStringList{"P:Term 1", "C:Level 10", "B:amyH", "C:Level 2", "B:eveC", "C:Level 1", "B:nulC", "B:amyC",
                           "C:Level 9", "B:danE", "C:Level 3", "B:zoeC", "C:Level 8", "B:amyO",
                           "B:benO", "P:Term 2", "C:Level 1", "B:catC"}));
}

// A day number that no Days row carries lists nothing: a class whose day is the empty text
// comes once, under a day row of that (empty) name, whatever numbers are missing before it,
// and not at all when no day row has that name.
TEST_F(ListsTest, DayNumbersWithoutADayRow)
{
    const qint32 classId = addClass(term1, QStringLiteral("Level E"), QString(), 9, 0);
    linkInstructor(classId, ann);
    booking(QStringLiteral("amyE"), classId, amy, QStringLiteral("Confirmed"));
    // Two numbers past the last row carry no row; the one after them has the empty name.
    exec(QStringLiteral("INSERT INTO Days (DayName, RunMon, RunTue, RunWed, RunThu, RunFri, "
                        "RunSat, RunSun, Sequence) SELECT '', 0, 0, 0, 0, 0, 0, 0, Max(Sequence) "
                        "+ 3 FROM Days"));
    const QStringList titles = {"Confirmed Bookings", "Classes List", "Class List",
                                "Class List with Attendance Grid",
                                "Students with Passport Held In the Centre",
                                "Class List with Full Student Details"};
    for (const QString &title : titles)
        EXPECT_EQ(page(title).filter(QStringLiteral("Level E")).size(), 1) << qPrintable(title);
    exec(QStringLiteral("DELETE FROM Days WHERE DayName = ''"));
    for (const QString &title : titles)
        EXPECT_EQ(page(title).filter(QStringLiteral("Level E")).size(), 0) << qPrintable(title);
}
