// The class lists with full student details, with summary data and with assessments,
// and the student details list: each page's rows against what the test wrote, the
// age, owing, alert and assessment cases, escaping, the dispatch and a failing
// statement; and the per-class readers against the per-booking look-ups.
#include "listsfixture.h"
#include "money/receipts/paymentrow.h"

#include "assessments/imodassessments.h"
#include "core/centresettings.h"
#include "core/imodlanguage.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tree.h"
#include "platform/ui/windowregistry.h"
#include "reports/lists/classwalk.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/frmreports.h"
#include "reports/run/reportcatalogue.h"

#include "core/envguard.h"
#include "core/globaldata.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "sampledata/practicefile.h"
#include "support/tempdir.h"

#include <QDir>
#include <QScopeGuard>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

namespace {

using namespace listspage;

// The options summary of "Term 1", all instructors, "Friday".
const QStringList FridayOptions = {"<b>Program: </b>Term 1<br>", "<b>Instructor:</b> (All)<br>",
                                   "<b>Day: </b>Friday<br>", "<br><br>"};

// A column head in a row on one line, its look by class.
QString heading(const QString &text, const QString &width = QString())
{
    return "<td bgcolor='#C0C0C0' class='h'" +
           (width.isEmpty() ? QString() : " width='" + width + "'") + ">" + text + "</td>";
}
// The data cells of a row on one line, their look by class.
QString centred(const QString &text)
{
    return "<td class='c'>" + text + "&nbsp;</td>";
}
QString left(const QString &text)
{
    return "<td class='l'>" + text + "&nbsp;</td>";
}
const QString EmptyCell = QStringLiteral("<td class='l'>&nbsp;</td>");
QString rowLine(const QStringList &cells)
{
    return "<tr>" + cells.join(QString()) + "</tr>";
}
const QString FridayCaption = QStringLiteral(
    "Friday 10:00 AM Level 9</b><br>Instructor: Ann Coach &nbsp;&nbsp;&nbsp;Program: Term 1");

// Cents as the row money format writes them: "$12.50", "-$12.50".
QString money(qint64 cents)
{
    const qint64 a = cents < 0 ? -cents : cents;
    return QString(cents < 0 ? "-$" : "$") + QString::number(a / 100) + "." +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// One student of the Friday class and what the test wrote for it.
struct Person
{
    QString first, last, status;
    int session = 0;
    QVariant birth;           // a date, or Null
    QVariant notes, internal; // Null or text
    QString age;              // the AGE text expected; "" for the empty cell
    QString alerts;           // the ALERTS text expected
    qint32 studentId = 0, bookingId = 0;
    qint64 owingCents = 0; // summed from the ledger rows the test wrote
};

class DetailListsTest : public ListsTest
{
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        friday = addClass(term1, QStringLiteral("Level 9"), QStringLiteral("Friday"), 10, 0);
        linkInstructor(friday, ann);
        // Clock: 15 March 2026.
        people = {
            {"Abe", "Zed", "Confirmed", 0, QVariant(), QVariant(), QVariant(), "", "&nbsp;"},
            {"Bea", "Young", "Tentative", 0, QDate(2024, 1, 10), "Nut allergy", QVariant(), "26m",
             "Parent"},
            {"Cy", "Xu", "Catch Up", 3, QDate(2018, 8, 1), QVariant(), "Pays late", "7½",
             " Internal"},
            {"Di", "Wu", "Confirmed", 0, QDate(2008, 3, 1), "<b>Asthma</b>", "Owes <10>", "18",
             "Parent Internal"},
            {"Ed", "Vos", "Confirmed", 0, QDate(2019, 3, 15), "", "", "7", "&nbsp;"},
            {"Flo", "Ure", "Confirmed", 0, QDate(2020, 2, 1), QVariant(), QVariant(), "6",
             "&nbsp;"},
        };
        for (Person &p : people) {
            p.studentId = addStudent(p.first, p.last);
            exec(QStringLiteral("UPDATE Students SET [Date of Birth] = %1, Notes = %2, "
                                "InternalNotes = %3, [Parents Name] = %4, [Home Phone] = %5, "
                                "[Work Phone] = Null, [Mobile Phone] = %6 WHERE StudentID = %7")
                     .arg(p.birth.isNull() ? QStringLiteral("Null")
                                           : Global::SqlDate(p.birth.toDate()),
                          Global::SqlValue(p.notes), Global::SqlValue(p.internal),
                          Global::SqlText("Parent of " + p.first),
                          Global::SqlText("5550 " + p.first), Global::SqlText("04 " + p.last))
                     .arg(p.studentId));
            p.bookingId = booking(p.first, friday, p.studentId, p.status, p.session);
        }
        // A waiting booking stays off every list.
        gil = addStudent(QStringLiteral("Gil"), QStringLiteral("Tal"));
        booking(QStringLiteral("gilW"), friday, gil, QStringLiteral("Waiting"));
        // The ledger: Abe has no rows; Bea is in credit; Di owes over three rows; Cy's
        // stored Owing differs from its ledger.
        pay(1, 100, 112.50);
        pay(2, 80, 0);
        pay(3, 150, 0);
        pay(3, 20, 0);
        pay(3, 0, 50);
        pay(4, 10, 2.5, 1, 0.25);
        exec(QStringLiteral("UPDATE Bookings SET Owing = 999 WHERE BookingID = %1")
                 .arg(people[2].bookingId));
    }

    // A ledger row of the person's booking: its charge, payment and discount.
    void pay(int person, double charge, double amount, double discount = 0, double discountTax = 0)
    {
        PaymentRow row;
        row.booking = people[person].bookingId;
        row.student = people[person].studentId;
        row.charge = vb::Currency(charge);
        row.amount = vb::Currency(amount);
        row.discount = vb::Currency(discount);
        row.discountTax = vb::Currency(discountTax);
        AddPaymentRow(row);
        people[person].owingCents += qRound64(charge * 100) - qRound64(amount * 100) -
                                     qRound64(discount * 100) - qRound64(discountTax * 100);
    }

    qint32 level(const QString &name)
    {
        exec(QStringLiteral("INSERT INTO Levels (Description, Inactive) VALUES (%1, 0)")
                 .arg(Global::SqlText(name)));
        return value(QStringLiteral("SELECT Max(LevelID) FROM Levels")).toInt();
    }
    void assess(qint32 studentId, qint32 levelId, const QDate &date, int processed,
                const QVariant &pass, qint32 classId)
    {
        exec(QStringLiteral("INSERT INTO Assessments (StudentID, [Date], InstructorID, LevelID, "
                            "PassLevel, Processed, ClassID) VALUES (%1, %2, 0, %3, %4, %5, %6)")
                 .arg(studentId)
                 .arg(Global::SqlDate(date))
                 .arg(levelId)
                 .arg(Global::SqlValue(pass))
                 .arg(processed)
                 .arg(classId));
    }

    QStringList fridayPage(const QString &title) { return page(title, {"Term 1", "Friday", ""}); }

    qint32 friday = 0, gil = 0;
    QList<Person> people;
};

TEST_F(DetailListsTest, FullDetailsPage)
{
    // The page's own class: the ALERTS cell's look.
    const QStringList style = withBlocks(
        DataCellStyle.mid(0, DataCellStyle.size() - 1) +
        QStringList{"td.a {text-align: -webkit-center; font-size: x-small}", "</style>"});
    QStringList expected = headLines("Class List with Full Details", style) + FridayOptions;
    expected << "<font size='4'>Term 1</font><br>" << TableLine << classHeader(11, FridayCaption)
             << headRow({"BKID", "SID", "AGE", "NAME", "CONTACT", "HOME PH", "WORK PH", "MOBILE",
                         "STATUS", "OWING", "ALERTS"});
    for (const Person &p : people) { // written in first-name order
        expected << rowLine(
            {centred(QString::number(p.bookingId)), centred(QString::number(p.studentId)),
             p.age.isEmpty() ? EmptyCell : left(p.age), left(p.first + " " + p.last),
             centred("Parent of " + p.first), centred("5550 " + p.first), centred(""),
             centred("04 " + p.last),
             p.status == "Catch Up" ? "<td class='c'>Catch Up (Session 3)</td>" : centred(p.status),
             centred(money(p.owingCents)), "<td class='a'>" + p.alerts + "</td>"});
    }
    expected << spacerRow(11) << "</table>"
             << "<br><br>" << Footer.arg(QStringLiteral("Ovixian")) << "</body>"
             << "</html>";
    const QStringList lines = fridayPage("Class List with Full Student Details");
    EXPECT_EQ(lines, expected);
    // The figures the cases are about.
    EXPECT_EQ(money(people[0].owingCents), "$0.00");
    EXPECT_EQ(money(people[1].owingCents), "-$12.50");
    EXPECT_EQ(money(people[2].owingCents), "$80.00");
    EXPECT_EQ(money(people[3].owingCents), "$120.00");
    EXPECT_EQ(money(people[4].owingCents), "$6.25");
}

// The Mobile head follows the language file.
TEST_F(DetailListsTest, MobileHeadIsTranslated)
{
    dir.write(QStringLiteral("home/Language.ini"),
              ("[" + imodLanguage::GetUserLanguageId() + "]\nMobile=Cell <Ph>\n").toUtf8());
    const QStringList lines = fridayPage("Class List with Full Student Details");
    const QString text = lines.join('\n');
    EXPECT_TRUE(text.contains(heading("CELL &lt;PH&gt;"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(heading("MOBILE")));
}

// The assessment of each listed student: the latest in state 1 or 2, in any class.
TEST_F(DetailListsTest, SummaryAndAssessmentPages)
{
    const qint32 starfish = level("Starfish"), dolphin = level("Dolphin <2>"), seal = level("Seal"),
                 otter = level("Otter");
    const qint32 elsewhere = classIds.value(QStringLiteral("Level 1"));
    // Abe: never assessed. Bea: placed only.
    assess(people[1].studentId, starfish, QDate(2026, 3, 1), 0, 1, friday);
    // Cy, a catch-up, is off both pages.
    assess(people[2].studentId, starfish, QDate(2026, 3, 1), 2, 1, friday);
    // Di: one of another class, PassLevel Null.
    assess(people[3].studentId, dolphin, QDate(2025, 12, 5), 2, QVariant(), elsewhere);
    // Ed: two dates, the later not yet competent.
    assess(people[4].studentId, starfish, QDate(2026, 3, 2), 1, 0, friday);
    assess(people[4].studentId, seal, QDate(2025, 11, 20), 2, 1, friday);
    // Flo: two on one date, the higher number wins; a later one only placed.
    assess(people[5].studentId, seal, QDate(2026, 2, 9), 2, 1, friday);
    assess(people[5].studentId, otter, QDate(2026, 2, 9), 1, 0, friday);
    assess(people[5].studentId, starfish, QDate(2026, 3, 9), 0, 1, friday);

    struct Shown
    {
        QString date, level, result;
    };
    const QHash<QString, Shown> shown = {
        {"Di", {"05/12/2025", "Dolphin &lt;2&gt;", "Achieved"}},
        {"Ed", {"02/03/2026", "Starfish", "Not Yet Competent"}},
        {"Flo", {"09/02/2026", "Otter", "Not Yet Competent"}},
    };
    const auto notes = [](const QVariant &v) { return v.toString().toHtmlEscaped(); };

    QStringList summary =
        headLines("Class List with Summary Data", withBlocks(DataCellStyle)) + FridayOptions;
    summary << "<font size='4'>Term 1</font><br>" << TableLine << classHeader(6, FridayCaption)
            << "<tr>" + heading("AGE", "5%") + heading("NAME", "25%") +
                   heading("PARENT NOTES", "17%") + heading("INTERNAL NOTES", "17%") +
                   heading("ASSESSMENT", "20%") + heading("STATUS", "15%") + "</tr>";
    QStringList assessments =
        headLines("Assessments for Classes", withBlocks(DataCellStyle)) + FridayOptions;
    assessments << "<font size='4'>Term 1</font><br>" << TableLine << classHeader(7, FridayCaption)
                << headRow(
                       {"BKID", "SID", "AGE", "NAME", "ASSESSED DATE", "ASSESSED AT", "ACHIEVED?"});
    for (const Person &p : people) {
        if (p.status == "Catch Up")
            continue;
        const QString age = p.age.isEmpty() ? EmptyCell : left(p.age);
        const auto s = shown.constFind(p.first);
        const QString word = s == shown.constEnd()     ? QString()
                             : s->result == "Achieved" ? QStringLiteral("Pass")
                                                       : QStringLiteral("NYC");
        summary << rowLine(
            {age, left(p.first + " " + p.last), centred(notes(p.notes)), centred(notes(p.internal)),
             "<td class='c'>" +
                 (s == shown.constEnd() ? "&nbsp;" : word + " " + s->level + " (" + s->date + ")") +
                 "</td>",
             centred(p.status)});
        QStringList cells = {centred(QString::number(p.bookingId)),
                             centred(QString::number(p.studentId)), age,
                             left(p.first + " " + p.last)};
        if (s == shown.constEnd())
            cells << centred("-") << centred("-") << centred("-");
        else
            cells << centred(s->date) << centred(s->level) << centred(s->result);
        assessments << rowLine(cells);
    }
    for (QStringList *page : {&summary, &assessments})
        *page << "</table>"
              << "<br><br>" << Footer.arg(QStringLiteral("Ovixian")) << "</body>"
              << "</html>";
    summary.insert(summary.size() - 5, spacerRow(6));
    assessments.insert(assessments.size() - 5, spacerRow(7));
    EXPECT_EQ(fridayPage("Class List with Summary Data"), summary);
    EXPECT_EQ(fridayPage("Class List with Assessments"), assessments);
}

// The latest assessments read with the pieces of a program's classes as the walk lists
// them, against what the test works out from the assessments it wrote: the latest in state
// 1 or 2 by date, then by key, in any class; students booked into classes of other pieces
// and assessed in one of them; names and levels holding quotes, "#", ";" and mark-up; in
// pieces of one class, of two and sized by time.
TEST_F(DetailListsTest, LatestAssessmentsReadWithThePiecesOfTheClasses)
{
    const QString name = QStringLiteral("Term 'A' #1; <b>&");
    const qint32 programId = program(name, QDate(2026, 6, 1));
    const QString lastName = QStringLiteral("O'Hara \"Q\" #2; <b>&");
    QList<qint32> classes, students, levels;
    for (int i = 0; i < 5; ++i) {
        classes << addClass(programId, QStringLiteral("Level %1").arg(i), QStringLiteral("Friday"),
                            6 + i, 0);
        linkInstructor(classes.last(), ann);
        students << addStudent(QStringLiteral("S%1").arg(i), lastName);
        levels << level(QStringLiteral("Seal \"%1\" #%1; <b>&").arg(i));
    }
    // Each student's assessments: in the class of another student, a later one only placed
    // (state 0), two on one date; student 4 never assessed.
    struct Written
    {
        int student, level;
        QDate date;
        int processed;
        QVariant pass;
        int inClass;
    };
    const Written written[] = {
        {0, 0, QDate(2026, 5, 1), 2, 1, 3},  {0, 1, QDate(2026, 5, 9), 0, 1, 0},
        {1, 1, QDate(2026, 4, 2), 1, 0, 1},  {1, 2, QDate(2026, 4, 2), 2, 1, 4},
        {2, 3, QDate(2025, 12, 5), 2, QVariant(), 2}, {3, 2, QDate(2026, 1, 1), 1, 0, 0},
        {3, 4, QDate(2026, 2, 1), 2, 0, 1},
    };
    struct Latest
    {
        QDate date;
        qint32 id = 0;
        int level = -1;
        QVariant pass;
    };
    QHash<int, Latest> latest;
    for (const Written &w : written) {
        assess(students[w.student], levels[w.level], w.date, w.processed, w.pass,
               classes[w.inClass]);
        const qint32 id = value(QStringLiteral("SELECT Max(AssessmentID) FROM Assessments")).toInt();
        Latest &l = latest[w.student];
        if (w.processed != 0 && (l.level < 0 || w.date > l.date || (w.date == l.date && id > l.id)))
            l = {w.date, id, w.level, w.pass};
    }
    // Class i books students i and (i + 2) % 5, the second class's as tentative.
    QList<QStringList> expected(classes.size());
    for (int i = 0; i < classes.size(); ++i) {
        for (const int st : {std::min(i, (i + 2) % 5), std::max(i, (i + 2) % 5)}) {
            const qint32 bookingId =
                booking(QStringLiteral("a%1-%2").arg(i).arg(st), classes[i], students[st],
                        st == i ? QStringLiteral("Confirmed") : QStringLiteral("Tentative"));
            QStringList cells = {centred(QString::number(bookingId)),
                                 centred(QString::number(students[st])), EmptyCell,
                                 left(QStringLiteral("S%1 ").arg(st) + lastName.toHtmlEscaped())};
            const auto l = latest.constFind(st);
            if (l == latest.constEnd() || l->level < 0)
                cells << centred("-") << centred("-") << centred("-");
            else
                cells << centred(l->date.toString(QStringLiteral("dd/MM/yyyy")))
                      << centred(QStringLiteral("Seal \"%1\" #%1; <b>&").arg(l->level).toHtmlEscaped())
                      << centred(!l->pass.isNull() && l->pass.toInt() == 0
                                     ? QStringLiteral("Not Yet Competent")
                                     : QStringLiteral("Achieved"));
            expected[i] << rowLine(cells);
        }
    }
    ASSERT_FALSE(latest.contains(4));
    const QString heads =
        headRow({"BKID", "SID", "AGE", "NAME", "ASSESSED DATE", "ASSESSED AT", "ACHIEVED?"});
    for (const int piece : {1, 2, int(reports::RowsByClass::ByTime)}) {
        SCOPED_TRACE(piece);
        const auto restore = qScopeGuard(
            [saved = reports::RowsByClass::setClassesPerPiece(piece)] {
                reports::RowsByClass::setClassesPerPiece(saved);
            });
        const QStringList lines = page("Class List with Assessments", {name, "Friday", ""});
        EXPECT_TRUE(lines.contains("<font size='4'>Term 'A' #1; &lt;b&gt;&amp;</font><br>"));
        qsizetype at = 0;
        for (int i = 0; i < classes.size(); ++i) {
            SCOPED_TRACE(i);
            at = lines.indexOf(heads, at + 1);
            ASSERT_GT(at, 0);
            EXPECT_EQ(lines.mid(at + 1, 3), expected[i] + QStringList{spacerRow(7)});
        }
    }
}

// The class tables' cells by class (the class blocks' header, head and spacer cells, the
// rows' cells, the full details' alerts) look as the cells of their own mark-up did: each
// page written back in that mark-up lays out every cell and its text in the same place.
TEST_F(DetailListsTest, TheCellsByClassLookAsTheirOwnMarkUp)
{
    ovix::test::ExpectPagesLookAsTheirOwnMarkUp(
        {
            {"Class List with Full Student Details",
             "<td align='center'><font size='1'>Parent Internal</font></td>", 70},
            {"Class List with Summary Data",
             "<td bgcolor='#C0C0C0' align='center' width='17%'><font size='1'>PARENT "
             "NOTES</font></td>",
             30},
            {"Class List with Assessments",
             "<td colspan='7' style='border-left-style: none; border-left-width: medium; "
             "border-right-style: none; border-right-width: medium; border-bottom-style: none; "
             "border-bottom-width: medium'>&nbsp;</td>",
             40},
        },
        [this](const QString &title) { return fridayPage(title).join(QStringLiteral("\r\n")); },
        dir.path(), {{"a", {" align='center'", "<font size='1'>"}}});
}

// A class without a listed booking keeps its header, heads and spacer.
TEST_F(DetailListsTest, ClassWithoutListedBookings)
{
    exec(QStringLiteral("UPDATE Bookings SET Status = 'Waiting' WHERE ClassID = %1").arg(friday));
    const struct
    {
        const char *title;
        int columns;
        int heads;
    } cases[] = {{"Class List with Full Student Details", 11, 11},
                 {"Class List with Summary Data", 6, 6},
                 {"Class List with Assessments", 7, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const QStringList lines = fridayPage(c.title);
        const int header = lines.indexOf(classHeader(c.columns, FridayCaption));
        ASSERT_GT(header, 0);
        EXPECT_TRUE(lines[header + 1].startsWith("<tr><td bgcolor='#C0C0C0' class='h'"));
        EXPECT_EQ(lines[header + 1].count("<td "), c.heads);
        EXPECT_EQ(lines[header + 2], spacerRow(c.columns));
        EXPECT_EQ(lines[header + 3], "</table>");
    }
}

// Each person once, by last then first name; a person booked only into a class without
// an instructor, or only waiting, is left out.
TEST_F(DetailListsTest, StudentDetailsList)
{
    const qint32 second =
        addClass(term1, QStringLiteral("Level 10"), QStringLiteral("Friday"), 11, 0);
    linkInstructor(second, ann);
    booking(QStringLiteral("abe2"), second, people[0].studentId, QStringLiteral("Confirmed"));
    const qint32 alone =
        addClass(term1, QStringLiteral("Level 11"), QStringLiteral("Friday"), 12, 0);
    const qint32 hal = addStudent(QStringLiteral("Hal"), QStringLiteral("Able"));
    booking(QStringLiteral("halC"), alone, hal, QStringLiteral("Confirmed"));
    exec(QStringLiteral("UPDATE Students SET Gender = Null, Address = Null, City = Null, State = "
                        "Null, Postcode = Null, [Email Address] = Null WHERE StudentID = %1")
             .arg(people[0].studentId));
    exec(QStringLiteral("UPDATE Students SET Gender = 'F', Address = '1 <Main> St', City = "
                        "'Town', State = 'WA', Postcode = '6000', [Email Address] = 'di@x.au', "
                        "Notes = 'Line one\nline <two>' WHERE StudentID = %1")
             .arg(people[3].studentId));

    const QStringList lines = fridayPage("Student Full Details");
    QStringList names;
    for (const QString &line : lines)
        if (line.startsWith("<font size='3'><b>"))
            names << line;
    // Ure, Vos, Wu, Xu, Young, Zed.
    QStringList expectedNames;
    for (int i = people.size() - 1; i >= 0; --i)
        expectedNames << "<font size='3'><b>" + people[i].first + " " + people[i].last +
                             "</b></font><br>";
    EXPECT_EQ(names, expectedNames);

    const QString id = QString::number(people[0].studentId);
    const QStringList abe = {"<font size='3'><b>Abe Zed</b></font><br>",
                             "<b>Student ID:</b> " + id + "<br>",
                             "<b>First Name:</b> Abe<br>",
                             "<b>Last Name:</b> Zed<br>",
                             "<b>Gender:</b> <br>",
                             "<b>Date of Birth:</b> <br>",
                             "<b>Contact Person:</b> Parent of Abe<br>",
                             "<b>Address:</b> <br>",
                             "<b>City:</b> <br>",
                             "<b>State:</b> <br>",
                             "<b>Postcode:</b> <br>",
                             "<b>Home Phone:</b> 5550 Abe<br>",
                             "<b>Work Phone:</b> <br>",
                             "<b>Mobile Phone:</b> 04 Zed<br>",
                             "<b>Email Address:</b> <br>",
                             "<b>Parent/Medical Notes:</b><br><br><br>",
                             "<b>Internal Notes:</b><br><br><br>",
                             "<br><br>"};
    const int at = lines.indexOf(abe[0]);
    ASSERT_GT(at, 0);
    EXPECT_EQ(lines.mid(at, abe.size()), abe);
    EXPECT_EQ(lines.mid(at + abe.size()),
              QStringList({Footer.arg("Ovixian"), "</body>", "</html>"}));

    const int di = lines.indexOf("<font size='3'><b>Di Wu</b></font><br>");
    ASSERT_GT(di, 0);
    EXPECT_EQ(lines[di + 4], "<b>Gender:</b> F<br>");
    EXPECT_EQ(lines[di + 5], "<b>Date of Birth:</b> 01/03/2008<br>");
    EXPECT_EQ(lines[di + 7], "<b>Address:</b> 1 &lt;Main&gt; St<br>");
    EXPECT_EQ(lines[di + 15], "<b>Parent/Medical Notes:</b><br>Line one\nline &lt;two&gt;<br><br>");
    EXPECT_EQ(lines[di + 16], "<b>Internal Notes:</b><br>Owes &lt;10&gt;<br><br>");
    // The head and the options summary come first.
    EXPECT_EQ(lines.mid(0, 12), headLines("Student Full Details") + FridayOptions);
}

// Quotes, "#", ";" and mark-up in the program, instructor, names, phones and notes reach
// the statements quoted and the pages escaped.
TEST_F(DetailListsTest, QuotesAndMarkUp)
{
    const QString name = QStringLiteral("Term 'A' #1; <b>&");
    const qint32 programId = program(name, QDate(2026, 6, 1));
    const qint32 classId =
        addClass(programId, QStringLiteral("Level <9>"), QStringLiteral("Friday"), 10, 0);
    linkInstructor(classId, bob);
    const qint32 bookingId =
        booking(QStringLiteral("zoeQ"), classId, zoe, QStringLiteral("Confirmed"));
    exec(QStringLiteral("UPDATE Students SET [Parents Name] = 'Pa \"Q\" <x>', [Home Phone] = "
                        "'#1; ''2''', InternalNotes = '<i>late</i>' WHERE StudentID = %1")
             .arg(zoe));
    assess(zoe, level("<Seal>"), QDate(2026, 3, 1), 2, 1, classId);
    PaymentRow row;
    row.booking = bookingId;
    row.charge = vb::Currency(10);
    row.amount = vb::Currency(0);
    AddPaymentRow(row);
    for (const char *title :
         {"Class List with Full Student Details", "Class List with Summary Data",
          "Class List with Assessments", "Student Full Details"}) {
        SCOPED_TRACE(title);
        const QStringList lines = page(title, {name, "", "Bob O'Neil \"Jr\""});
        const QString text = lines.join('\n');
        EXPECT_EQ(lines[bodyAt(lines)],
                  QStringLiteral("<b>Program: </b>Term 'A' #1; &lt;b&gt;&amp;<br>"));
        for (const char *raw : {"<i>", "<b>Epi", "<x>", "<Seal>", "#1; <b>", "&amp;quot;",
                                "&amp;lt;", "&amp;gt;", "&amp;amp;"})
            EXPECT_FALSE(text.contains(raw)) << raw << "\n" << qPrintable(text);
        EXPECT_TRUE(text.contains("Bob O'Neil &quot;Jr&quot;")) << qPrintable(text);
        EXPECT_TRUE(text.contains("&lt;i&gt;Zoë&lt;/i&gt; &amp; Co")) << qPrintable(text);
        // The internal notes are shown in full on the summary and the details list.
        const bool showsNotes = QString(title) == "Class List with Summary Data" ||
                                QString(title) == "Student Full Details";
        EXPECT_EQ(text.contains("&lt;i&gt;late&lt;/i&gt;"), showsNotes);
    }
    const QString full =
        page("Class List with Full Student Details", {name, "", "Bob O'Neil \"Jr\""}).join('\n');
    EXPECT_TRUE(full.contains(centred("Pa &quot;Q&quot; &lt;x&gt;")));
    EXPECT_TRUE(full.contains(centred("#1; '2'")));
    EXPECT_TRUE(full.contains(centred("$10.00")));
    const QString summary =
        page("Class List with Summary Data", {name, "", "Bob O'Neil \"Jr\""}).join('\n');
    EXPECT_TRUE(summary.contains("<td class='c'>Pass &lt;Seal&gt; (01/03/2026)</td>"));
    EXPECT_TRUE(summary.contains(centred("&lt;b&gt;Epi-pen&lt;/b&gt;\nin bag")));
}

// The four titles are offered by the report tree and run by the options window; a
// failing statement shows "Oops!" and leaves no page.
TEST_F(DetailListsTest, RunFromTheOptionsWindow)
{
    const QStringList titles = {"Class List with Full Student Details",
                                "Class List with Summary Data", "Class List with Assessments",
                                "Student Full Details"};
    auto *tree = static_cast<frmReports *>(ui::LoadWindowByName(QStringLiteral("frmReports")));
    QStringList enabled;
    for (QTreeWidgetItemIterator it(tree->tree); *it; ++it)
        if ((*it)->flags() & Qt::ItemIsEnabled)
            enabled << (*it)->text(0);
    tree->unload();
    for (const QString &title : titles) {
        EXPECT_TRUE(reports::IsReportAvailable(title)) << qPrintable(title);
        EXPECT_TRUE(enabled.contains(title)) << qPrintable(title);
    }

    // Each title run by the options window writes its page for the viewer.
    for (const QString &title : titles) {
        SCOPED_TRACE(qPrintable(title));
        frmReportOpt *w = options(title);
        w->showForm();
        w->Command1->click();
        beginRun(w);
        EXPECT_TRUE(script->shown().isEmpty());
        auto *viewer = ui::Forms::find(QStringLiteral("frmReportViewer"));
        EXPECT_NE(viewer, nullptr);
        if (viewer)
            viewer->unload();
        w->unload();
    }

    expectFailingRuns(titles);
}

// The class readers give, over every class of a generated practice file, what the look-ups
// of one booking and one student give.
class PracticeFileReaders : public PracticeFileTest
{
};

TEST_F(PracticeFileReaders, AgreeWithTheLookUpsOfOneBooking)
{
    QHash<qint32, QList<QPair<qint32, qint32>>> bookings; // class: (booking, student)
    {
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT ClassID, BookingID, StudentID FROM Bookings"));
        for (; !rs.eof(); rs.moveNext())
            bookings[rs.value(0).toInt()] << qMakePair(rs.value(1).toInt(), rs.value(2).toInt());
    }
    int owingRows = 0, assessed = 0;
    for (auto it = bookings.cbegin(); it != bookings.cend(); ++it) {
        const QHash<qint32, vb::Currency> owing = imodEnrolments::GetClassBookingOwing(it.key());
        const QHash<qint32, imodAssessments::LatestAssessment> latest =
            imodAssessments::ClassLatestAssessments(it.key());
        for (const auto &[bookingId, studentId] : it.value()) {
            SCOPED_TRACE(
                QStringLiteral("class %1 booking %2").arg(it.key()).arg(bookingId).toStdString());
            EXPECT_EQ(owing.value(bookingId, vb::Currency(0)),
                      imodEnrolments::GetBookingOwing(bookingId));
            owingRows += owing.contains(bookingId);
            const qint32 id = imodAssessments::GetLastAssessmentID(it.key(), studentId);
            const auto found = latest.constFind(studentId);
            ASSERT_EQ(found != latest.constEnd(), id != 0);
            if (!id)
                continue;
            ++assessed;
            EXPECT_EQ(found->assessmentId, id);
            EXPECT_EQ(found->date, imodAssessments::GetAssessmentDate(id));
            EXPECT_EQ(found->level, imodAssessments::GetAssessmentLevelName(id));
            EXPECT_EQ(found->result, imodAssessments::GetAssessmentResult(id));
        }
    }
    // The file holds both kinds of row to compare.
    EXPECT_GT(owingRows, 50);
    EXPECT_GT(assessed, 20);
}

} // namespace
