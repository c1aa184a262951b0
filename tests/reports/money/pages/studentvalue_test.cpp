// The lifetime value and average spend pages on both bases, the active and inactive
// students of a date range, the most valuable families, the birthdays of a date range and
// the total enrolments page and workbook, on small files whose figures the tests work out.
#include "studentvaluefixture.h"
#include "support/celllook.h"

#include "exportsfixture.h"
#include "platform/office/workbookfile.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tree.h"
#include "platform/ui/windowregistry.h"
#include "reports/run/frmreports.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"

#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidgetItemIterator>

namespace {

// Expected text of a lifetime value page as body() returns it: one list entry for each line of the
// page between the heading and the "Printed by" line. Both bases share this wording, so only the
// figures are passed in, with the money already formatted as the page prints it.
QStringList lifetimeLines(const QString &total, qint64 students, const QString &average)
{
    return {"<font size='2'>", "<br><br>", "<b>Total Revenue Received: </b>" + total + "<br>",
            "<b>Total Number of Students: </b>" + QString::number(students) + "<br>",
            "<b>Average Life Time Value (LTV): </b>" + average + "<br><br>"};
}

} // namespace

// The total over the whole ledger, the people holding a Confirmed or Tentative place
// (each once), and the average; nobody booked gives $0.00 rather than a failed run.
TEST_F(StudentValueTest, LifetimeValueOnBothBases)
{
    // One filling of the tables with the figures both pages must show for it. The student count is
    // a single field because it depends on the bookings alone, while total and average differ
    // between cash and accrual. fill runs on emptied tables, so the cases don't build on each
    // other.
    struct Case
    {
        const char *name;
        std::function<void()> fill;
        QString cashTotal;
        QString accrualTotal;
        qint64 students;
        QString cashAverage;
        QString accrualAverage;
    };
    const Case cases[] = {
        {"empty ledger, nobody booked", [] {}, "$0.00", "$0.00", 0, "$0.00", "$0.00"},
        {"empty ledger, one booked",
         [this] {
             // A place without any payment row: the person counts as a student, so the average is
             // $0.00 over one instead of over none.
             const qint32 p = program("Term 1", QDate(2026, 2, 2));
             addBooking(addClass(p), person("Amy", "Ng"));
         },
         "$0.00", "$0.00", 1, "$0.00", "$0.00"},
        // Amy twice Confirmed (once), Cat Tentative, Dan Confirmed; Wes only Waiting and
        // Cancelled: not counted, his money is. Accrual: charges less their tax less the
        // discount: (110 + 33) - (10 + 3) - 20 = 110.
        {"discount, waiting payer, student counted once",
         [this] {
             // Cash adds up the revenue of both payers, 100 + 30 = 130. The divisor is three, Amy,
             // Cat and Dan, which gives 130 / 3 = $43.33 and for accrual 110 / 3 = $36.67. Were
             // Wes counted the averages would be over four, and were Amy counted for each class
             // the divisor would also be off.
             const qint32 p = program("Term 1", QDate(2026, 2, 2));
             const qint32 c1 = addClass(p), c2 = addClass(p, "Level 2");
             const qint32 amy = person("Amy", "Ng"), wes = person("Wes", "Wait");
             ledger(addBooking(c1, amy), amy, 100, 110, 10, 20);
             addBooking(c2, amy);
             addBooking(c1, person("Cat", "Ng"), "Tentative");
             addBooking(c2, person("Dan", "Ng"));
             ledger(addBooking(c1, wes, "Waiting"), wes, 30, 33, 3);
             addBooking(c2, wes, "Cancelled");
         },
         "$130.00", "$110.00", 3, "$43.33", "$36.67"},
        {"thousands and a negative total",
         [this] {
             // Cash is 12345.5 - 0.5 = $12,345.00, which needs the thousands separator and takes a
             // negative row along. The only accrual figure is the discount, 0 - 0 - 1000, and the
             // minus sign must stand before the dollar sign.
             const qint32 p = program("Term 1", QDate(2026, 2, 2));
             const qint32 amy = person("Amy", "Ng");
             const qint32 b = addBooking(addClass(p), amy);
             ledger(b, amy, 12345.5, 0, 0, 1000);
             ledger(b, amy, -0.5);
         },
         "$12,345.00", "-$1,000.00", 1, "$12,345.00", "-$1,000.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied before each case, since the totals run over the whole ledger and rows left from
        // the case before would be added in.
        clear();
        c.fill();
        EXPECT_EQ(body("Average Life Time Value [Cash]"),
                  lifetimeLines(c.cashTotal, c.students, c.cashAverage));
        EXPECT_EQ(heading, "<font size='5'>Average Life Time Value [Cash]</font>");
        EXPECT_EQ(body("Average Life Time Value [Accrual]"),
                  lifetimeLines(c.accrualTotal, c.students, c.accrualAverage));
        // The accrual heading lacks the word "Average" that its report title has, so it can't be
        // derived from the title. heading is overwritten by each body() call and is therefore
        // checked straight after its own run.
        EXPECT_EQ(heading, "<font size='5'>Life Time Value [Accrual]</font>");
    }
}

namespace {

// Opening tag of a figure cell in the average spend rows. The N/A cells spell out the same tag
// themselves because their text has a space on either side.
const QString Cell = QStringLiteral("<td width='7%' align='center'>");

// Lines before the first program row of an average spend page. word is RECEIPT on the cash page
// and CHARGE on the accrual page, and it turns up in three of the six figure heads.
QStringList spendHead(const QString &word)
{
    QStringList lines = {
        "<font size='2'>", "<br><br>",
        "<table border='1' width='710' align='center' cellpadding='0' cellspacing='0' "
        "bordercolor='#000000' style='border-left-width: 0px; border-right-width: 0px; "
        "border-bottom-width: 0px'>",
        "<tr><td bgcolor='#C0C0C0' width='60%' style='bottom-border-style: none'>&nbsp;</td>",
        "<td colspan='6' bgcolor='#C0C0C0' width='40%' align='center'><font size='2'>FIGURES PER "
        "ENROLMENT</td></tr>"};
    // The column heads on one line, by class.
    QString heads = "<tr><td bgcolor='#C0C0C0' class='h' width='58%'>PROGRAM</td>";
    // The plain heads are wrapped in QString because a braced list in a range loop needs one
    // common element type, and the heads built with word are strings of that type already.
    for (const QString &h : {QString("AVERAGE ADVERTISED PRICE"), "AVERAGE " + word,
                             QString("NUM SESSIONS"), QString("AVERAGE ADVERTISED PER SESSION"),
                             "AVERAGE " + word + " PER SESSION", word + " % OF ADVERTISED"})
        heads += "<td bgcolor='#C0C0C0' class='h' width='7%'>" + h + "</td>";
    return lines << heads + "</tr>";
}

// A program's row; perSession empty for the three N/A cells.
QStringList spendRow(const QString &program, const QString &advertised, const QString &average,
                     int sessions, const QStringList &perSession)
{
    QStringList lines = {"<tr>", "<td width='58%' align='left'>" + program + "</td>",
                         Cell + advertised + "</td>", Cell + average + "</td>",
                         Cell + QString::number(sessions) + "</td>"};
    // An empty list stands for a program with zero sessions, where a figure per session would mean
    // dividing by zero. The loop after this one then adds nothing, so the row has three closing
    // cells in either case.
    if (perSession.isEmpty())
        for (int i = 0; i < 3; ++i)
            lines << "<td width='7%' align='center'> N/A </td>";
    for (const QString &v : perSession)
        lines << Cell + v + "</td>";
    return lines << "</tr>";
}

} // namespace

// Programs by start date, inactive ones too; per program the advertised price of its
// classes charged per enrolment against the money per enrolment.
TEST_F(StudentValueTest, AverageSpendPerProgram)
{
    // Books a newly made student and puts the money on that booking. As each call makes another
    // student, two calls for one class are two enrolments by two people, even though the names are
    // equal.
    const auto booked = [this](qint32 cls, const QString &status, double revenue, double charge,
                               double chargeTax, double discount = 0) {
        const qint32 s = person("Pay", "Er");
        ledger(addBooking(cls, s, status), s, revenue, charge, chargeTax, discount);
    };
    // Added in another order than their start dates.
    const qint32 negative = program("Minus", QDate(2026, 3, 1));
    // The name holds characters with a meaning in HTML. The page must escape the ampersand, angle
    // brackets and double quotes, while the apostrophe, semicolon and number sign come through as
    // they are.
    const qint32 ratios = program("Swim & <b>Dive \"A\" 'B' #;", QDate(2026, 1, 5));
    const qint32 noEnrolment = program("Waiting only", QDate(2026, 4, 1));
    // Zero sessions is passed explicitly here; the other programs take the default, which the
    // expected rows show as 10.
    const qint32 noSessions = program("No sessions", QDate(2026, 5, 1), 0);
    const qint32 perSession = program("Per session", QDate(2026, 6, 1));
    const qint32 noMoney = program("No money", QDate(2026, 2, 1));
    // Made inactive on purpose: it has the earliest start date and must still come first on both
    // pages.
    exec(QStringLiteral("UPDATE Programs SET Inactive = 1 WHERE ProgramID = %1").arg(ratios));

    // Advertised (100 + 60) / 2 = 80, 8 a session; 140 from two enrolments: 70, 7 a
    // session, 87.50%. Accrual: (77 - 7) each. A per-session class's cost is no price.
    const qint32 r1 = addClass(ratios, "Level 1", "Monday", 9, 0, vb::Currency(100));
    // Nobody books this class, yet its price enters the advertised average. With Level 1 alone the
    // figure would be $100.00 instead of $80.00.
    addClass(ratios, "Level 2", "Monday", 10, 0, vb::Currency(60));
    addClass(ratios, "Level 3", "Monday", 11, 0, vb::Currency(999), 10, 1);
    booked(r1, "Confirmed", 70, 77, 7);
    booked(r1, "Tentative", 70, 77, 7);
    // -50 from one enrolment against 100: -5 against 10 a session, -0.5.
    booked(addClass(negative, "Level 1", "Monday", 9, 0, vb::Currency(100)), "Confirmed", -50, 0, 0,
           50);
    // Money on a waiting booking only: the average is the money itself.
    booked(addClass(noEnrolment, "Level 1", "Monday", 9, 0, vb::Currency(100)), "Waiting", 30, 33,
           3);
    booked(addClass(noSessions, "Level 1", "Monday", 9, 0, vb::Currency(100)), "Confirmed", 40, 44,
           4);
    // Only a per-session class: nothing advertised; the accrual form takes none of it.
    booked(addClass(perSession, "Level 1", "Monday", 9, 0, vb::Currency(20), 10, 1), "Confirmed",
           50, 55, 5);
    // A booking without any payment row. Its program appears in neither list of expected rows,
    // although its start date would put it second.
    addBooking(addClass(noMoney), person("No", "Money"));

    // Rows come by start date, not in the order the programs were added. The last cell is the
    // average against the advertised price, 70 / 80 = 87.50% or 30 / 100 = 30.00%. A negative
    // ratio prints as the bare number -0.50 without a percent sign, and an advertised price of
    // zero gives 0.00% instead of a division.
    const QStringList cashRows =
        spendRow("Swim &amp; &lt;b&gt;Dive &quot;A&quot; 'B' #;", "$80.00", "$70.00", 10,
                 {"$8.00", "$7.00", "87.50%"}) +
        spendRow("Minus", "$100.00", "-$50.00", 10, {"$10.00", "-$5.00", "-0.50"}) +
        spendRow("Waiting only", "$100.00", "$30.00", 10, {"$10.00", "$3.00", "30.00%"}) +
        spendRow("No sessions", "$100.00", "$40.00", 0, {}) +
        spendRow("Per session", "$0.00", "$50.00", 10, {"$0.00", "$5.00", "0.00%"});
    EXPECT_EQ(body("Average Spend - Program Summary [Cash]"),
              spendHead("RECEIPT") + cashRows + QStringList{"</table><br><br>"});
    EXPECT_EQ(heading, "<font size='5'>Average Spend [Cash]</font>");

    // The figures equal the cash ones because the charge less tax less discount was chosen to
    // match the revenue: 77 - 7 = 70, 0 - 0 - 50 = -50, 33 - 3 = 30 and 44 - 4 = 40. What differs
    // is the missing last row, the program whose sole class is charged per session.
    const QStringList accrualRows =
        spendRow("Swim &amp; &lt;b&gt;Dive &quot;A&quot; 'B' #;", "$80.00", "$70.00", 10,
                 {"$8.00", "$7.00", "87.50%"}) +
        spendRow("Minus", "$100.00", "-$50.00", 10, {"$10.00", "-$5.00", "-0.50"}) +
        spendRow("Waiting only", "$100.00", "$30.00", 10, {"$10.00", "$3.00", "30.00%"}) +
        spendRow("No sessions", "$100.00", "$40.00", 0, {});
    EXPECT_EQ(body("Average Spend - Program Summary [Accrual]"),
              spendHead("CHARGE") + accrualRows + QStringList{"</table><br><br>"});
    EXPECT_EQ(heading, "<font size='5'>Average Spend [Accrual]</font>");
}

// The people holding a Confirmed or Tentative place in a class running during the
// dates, each once, by last then first name; the students holding none.
TEST_F(StudentValueTest, ActiveAndInactiveStudents)
{
    const qint32 p = program("Term 1", QDate(2026, 2, 2));
    // Adds a class to the one program and then overwrites its dates, so that each class can lie
    // differently against the range.
    const auto cls = [&](const QDate &start, const QDate &end) {
        const qint32 id = addClass(p);
        exec(QStringLiteral("UPDATE Classes SET StartDate = %1, EndDate = %2 WHERE ClassID = %3")
                 .arg(Global::SqlDate(start), Global::SqlDate(end))
                 .arg(id));
        return id;
    };
    // The range is 10 to 20 March 2026.
    const qint32 endsOnFrom = cls(QDate(2026, 2, 1), QDate(2026, 3, 10));
    const qint32 startsOnTo = cls(QDate(2026, 3, 20), QDate(2026, 4, 30));
    const qint32 spans = cls(QDate(2026, 1, 1), QDate(2026, 12, 31));
    const qint32 oneOff = cls(QDate(2026, 3, 15), QDate(2026, 3, 15));
    // These two miss the range by a single day, ending on 9 March and starting on 21 March.
    const qint32 before = cls(QDate(2026, 1, 1), QDate(2026, 3, 9));
    const qint32 after = cls(QDate(2026, 3, 21), QDate(2026, 4, 9));

    // Holds places in two classes of the range, one Confirmed and one Tentative, and must still be
    // listed once.
    const qint32 zoeBrown = person("Zoe", "Brown");
    addBooking(spans, zoeBrown);
    addBooking(oneOff, zoeBrown, "Tentative");
    addBooking(startsOnTo, person("Amy", "Brown"), "Tentative");
    addBooking(endsOnFrom, person("Zoe", "Adams"));
    // Booked in a class that covers the whole range, but with none of the statuses that hold a
    // place, so he belongs on the inactive page.
    const qint32 wes = person("Wes", "Wait");
    for (const char *status : {"Waiting", "Cancelled", "Moved", "Catch Up", "No Show"})
        addBooking(spans, wes, status);
    // Her places are in the classes just outside the range, one before and one after, so she is
    // inactive despite two bookings.
    const qint32 olga = person("Olga", "Out");
    addBooking(before, olga);
    addBooking(after, olga);
    // No booking at all, and a name that must be escaped in both halves. The page prints the last
    // name first, so the two halves swap places in the expected line.
    person("<b>&", "Xu' \"J\"; #");
    const qint32 staff = person("Nat", "Staff");
    const qint32 idle = person("Ida", "Idle");
    // People marked as no students. The active page goes by the place held and lists Nat, whereas
    // the inactive page takes students only and leaves Ida out.
    exec(QStringLiteral("UPDATE Students SET Student = 'N' WHERE StudentID IN (%1, %2)")
             .arg(staff)
             .arg(idle));
    addBooking(oneOff, staff);

    // The three lines that open both pages. The later checks skip them with mid(3), so a change to
    // their number has to be carried over there.
    const QStringList range = {"<font size='2'><br><br>",
                               "<b>From </b>10/03/2026<b> To </b>20/03/2026<br>", "<br><br>"};
    EXPECT_EQ(body("Active Students", "10/03/2026", "20/03/2026"),
              range + QStringList({"Adams, Zoe<br>", "Brown, Amy<br>", "Brown, Zoe<br>",
                                   "Staff, Nat<br>", "<br>", "<b>4 Active Students.</b><br><br>"}));
    EXPECT_EQ(heading, "<font size='5'>Active Students</font>");
    EXPECT_EQ(body("Inactive Students", "10/03/2026", "20/03/2026"),
              range + QStringList({"Out, Olga<br>", "Wait, Wes<br>",
                                   "Xu' &quot;J&quot;; #, &lt;b&gt;&amp;<br>", "<br>",
                                   "<b>3 Inactive Students.</b><br><br>"}));
    EXPECT_EQ(heading, "<font size='5'>Inactive Students</font>");
    // A range without any class: nobody active, every student inactive.
    EXPECT_EQ(body("Active Students", "01/01/2030", "02/01/2030").mid(3),
              QStringList({"<br>", "<b>0 Active Students.</b><br><br>"}));
    // Three opening lines, six names and two closing lines. The six are the two Browns, Adams,
    // Wait, Out and Xu; Nat and Ida are not students and stay out even though neither is active in
    // 2030.
    EXPECT_EQ(body("Inactive Students", "01/01/2030", "02/01/2030").size(), 3 + 6 + 2);
}

// A date report's dates that are no dates, and a birthday range over two years, are
// refused before anything runs.
TEST_F(StudentValueTest, DatesAreCheckedBeforeTheRun)
{
    QDate from, to;
    // The dates are valid and only a month apart, but they cross the new year. DateRefusal returns
    // the message to show, and an empty string when the dates are accepted, which is what body()
    // relies on.
    EXPECT_EQ(reports::DateRefusal("Birthday Report", "15/12/2026", "15/01/2027", &from, &to),
              QStringLiteral("The birthday report must be run with the same year chosen for the "
                             "from and to dates."));
    // The second text can't be read as a date. The wording is left open here; what counts is that
    // each of the three reports refuses it.
    for (const char *title : {"Active Students", "Inactive Students", "Birthday Report"})
        EXPECT_FALSE(reports::DateRefusal(title, "10/03/2026", "soon", &from, &to).isEmpty())
            << title;
}

namespace {

QStringList familiesHead()
{
    // Lines before the first family. With nobody to list, the page is these lines followed
    // directly by familiesEnd().
    return {"<font size='2'><br><br>",
            "<table border='1' width='500' cellpadding='0' cellspacing='0' bordercolor='#000000' "
            "style='border-left-width: 0px; border-right-width: 0px; border-bottom-width: 0px'>",
            "<tr><td bgcolor='#C0C0C0' class='h'>NO.</td><td bgcolor='#C0C0C0' class='h'>NAME</td>"
            "<td bgcolor='#C0C0C0' class='h'>AMOUNT</td></tr>"};
}

// A row on one line, its cells' look by class.
QStringList familyRow(int number, const QString &name, const QString &amount)
{
    // A list with a single entry, because the page writes the whole row on one line. Returning a
    // list lets rows be joined with + to the other parts.
    return {"<tr><td class='c' width='30'>" + QString::number(number) + "</td><td class='l'>" +
            name + "&nbsp;</td><td class='c'>" + amount + "&nbsp;</td></tr>"};
}

QStringList familiesEnd(const QString &total)
{
    // The caption says Top 20 whatever the number of rows, including none, so only the total
    // varies.
    return {"</table>", "<br><br>", "<br><b>Total Received from Top 20: </b>" + total, "<br><br>"};
}

} // namespace

// Families summed under their contact, payers outside families under their own name
// (same names merged), by the amount paid, the first 20 listed and totalled.
TEST_F(StudentValueTest, MostValuableFamilies)
{
    // Books no class and sets just the amount; revenue, charge and discount stay zero. The sums on
    // this page can therefore only come from the amount.
    const auto pays = [this](qint32 student, double amount) {
        ledger(0, student, 0, 0, 0, 0, amount);
    };
    // The contact pays nothing herself. Her name heads the family because the children's Family
    // column holds her StudentID, and their payments make 100 + 200 + 300 = $600.00.
    const qint32 contact = person("Pat", "Parent");
    for (double amount : {100.0, 200.0, 300.0}) {
        const qint32 child = person("Kid", QString::number(amount));
        exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2")
                 .arg(contact)
                 .arg(child));
        pays(child, amount);
    }
    // Two separate students with the same name and no family. They share one row of 50 + 70 =
    // $120.00.
    pays(person("Sam", "Same"), 50);
    pays(person("Sam", "Same"), 70);
    // Pays 20 and gets 50 back. A negative sum is still listed, in last place, and lowers the
    // total.
    const qint32 negative = person("Neg", "Ative");
    pays(negative, 20);
    pays(negative, -50);
    // The first name is Null, not empty. The row must still show the last name, with the space
    // that joins the two names left in front of it.
    const qint32 solo = person("", "Solo");
    exec(QStringLiteral("UPDATE Students SET [First Name] = Null WHERE StudentID = %1").arg(solo));
    pays(solo, 10);
    pays(person("<b>&", "O'Brien \"J\" #;"), 5.5);
    // Turns the remaining empty Family columns into 0, so that these payers stand outside any
    // family. The children keep their contact, as their column is filled already.
    exec(QStringLiteral("UPDATE Students SET Family = 0 WHERE Family Is Null"));

    // The total is the sum of the rows shown: 600 + 120 + 10 + 5.50 - 30 = $705.50.
    EXPECT_EQ(body("Most Valuable Families"),
              familiesHead() + familyRow(1, "Pat Parent", "$600.00") +
                  familyRow(2, "Sam Same", "$120.00") + familyRow(3, " Solo", "$10.00") +
                  familyRow(4, "&lt;b&gt;&amp; O'Brien &quot;J&quot; #;", "$5.50") +
                  familyRow(5, "Neg Ative", "-$30.00") + familiesEnd("$705.50"));
    EXPECT_EQ(heading, "<font size='5'>Most Valuable Families - Top 20</font>");

    // 21 payers of 1 to 21: the first 20 listed, the total of those alone.
    clear();
    for (int i = 1; i <= 21; ++i)
        pays(person("P", QString::number(i)), i * 1000);
    exec(QStringLiteral("UPDATE Students SET Family = 0"));
    QStringList expected = familiesHead();
    qint64 total = 0;
    // Row n shows payer 22 - n, the largest amount first: row 1 is payer 21 and row 20 is payer 2.
    // Payer 1 with 1000 falls off the list, leaving 2000 + ... + 21000 = 230000 as the total.
    for (int n = 1; n <= 20; ++n) {
        const int i = 22 - n;
        // Amounts in the rows have no thousands separator, as in $21000.00, whereas the total
        // below the table has one, as in $230,000.00. The expected texts are therefore built in
        // two different ways.
        expected +=
            familyRow(n, "P " + QString::number(i), "$" + QString::number(i * 1000) + ".00");
        total += i * 1000;
    }
    expected += familiesEnd("$" + QLocale(QLocale::English).toString(total) + ".00");
    EXPECT_EQ(body("Most Valuable Families"), expected);

    clear();
    EXPECT_EQ(body("Most Valuable Families"), familiesHead() + familiesEnd("$0.00"));
}

// The heads and rows by class of the average spend and the most valuable families look as
// the cells of their own mark-up did: each page written back in that mark-up lays out
// every cell and every cell's text in the same place.
TEST_F(StudentValueTest, TheCellsByClassLookAsTheirOwnMarkUp)
{
    const qint32 term = program("Term 1", QDate(2026, 1, 5));
    const qint32 cls = addClass(term, "Level 1", "Monday", 9, 0, vb::Currency(100));
    // The payments serve both pages: the spend page reads the revenue of 70, 140 and so on, the
    // families page the amount of 1234.50 and its multiples. The names all differ, since equal
    // ones would merge into one row, and the table needs four rows for the sample cell with the
    // number 4. The first name holds markup characters so that escaped text is laid out too.
    for (int i = 1; i <= 4; ++i) {
        const qint32 s =
            person(i == 1 ? QStringLiteral("<&>") : QStringLiteral("Kid"), QString::number(i));
        ledger(addBooking(cls, s, "Confirmed"), s, 70 * i, 77 * i, 7 * i, 0, 1234.5 * i);
    }
    exec(QStringLiteral("UPDATE Students SET Family = 0"));
    ovix::test::ExpectPagesLookAsTheirOwnMarkUp(
        {
            {"Average Spend - Program Summary [Cash]",
             "<td bgcolor='#C0C0C0' align='center' width='58%'><font size='1'>PROGRAM</font></td>",
             6},
            {"Most Valuable Families", "<td align='center' width='30'><font size='2'>4</font></td>",
             14},
        },
        [this](const QString &title) {
            // body() is called for its side effect: it leaves the complete page in lastPage,
            // whereas its return value is cut down to the lines after the heading and couldn't be
            // laid out as a page.
            body(title);
            return lastPage;
        },
        dir.path());
}

namespace {

// The Birthday line of a card. The weekday is that of the date of birth itself, not of the
// birthday in the report's year: 5 March 2015 gives "Thursday March 05". The names are taken from
// the English locale, so the machine's language doesn't matter, and the day has two digits.
QString birthday(const QDate &date)
{
    const QLocale english(QLocale::English);
    return english.dayName(date.dayOfWeek()) + " " + english.monthName(date.month()) + " " +
           QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

// The people whose birthday in the From year falls in the dates, by month and day, with
// their details.
TEST_F(StudentValueTest, Birthdays)
{
    const auto born = [this](const QString &first, const QString &last, const QDate &date) {
        const qint32 id = person(first, last);
        exec(QStringLiteral("UPDATE Students SET [Date of Birth] = %1 WHERE StudentID = %2")
                 .arg(Global::SqlDate(date))
                 .arg(id));
        return id;
    };
    const QDate miaBorn(2015, 3, 5);
    const qint32 mia = born("Mia", "<March>", miaBorn);
    // The doubled apostrophe is SQL's way of writing one inside a quoted text, so the stored name
    // is O'Hara. Name and address also carry markup characters that the card must escape.
    exec(QStringLiteral(
             "UPDATE Students SET [Parents Name] = 'O''Hara \"P\"; #1 <b>&', Address = '1 "
             "<Main> St', City = 'Perth', State = 'WA', Postcode = '6000', [Home "
             "Phone] = '9555 0000' WHERE StudentID = %1")
             .arg(mia));
    // Only a Waiting booking, which is enough for the Last Enrolled line, unlike the pages that
    // count Confirmed and Tentative places.
    addBooking(addClass(program("Term <1>", QDate(2026, 2, 2))), mia, "Waiting");
    // Added before Ned although his birthday is ten days later in the month, so the expected order
    // shows the sorting by day.
    born("Max", "March", QDate(2010, 3, 20));
    // Born within the range itself, so his card says he is turning 0.
    born("Ned", "New", QDate(2026, 3, 10));
    born("Lea", "Leap", QDate(2012, 2, 29));
    born("Jan", "Uary", QDate(2016, 1, 5));
    // Has no date of birth and must not turn up on any of the pages below.
    person("Nob", "Ody");

    const QStringList range = {"<font size='2'><br><br>",
                               "<b>Viewing Birthdays Between 01/03/2026 And 31/03/2026</b>",
                               "<br><br>"};
    // Card of somebody without contact details. The labels stay when their values are missing, and
    // so do the separators: a comma and space after the empty address, and two spaces where city,
    // state and postcode would stand.
    const auto card = [](const QString &name, const QDate &date, int turning,
                         const QString &program) {
        return QStringList{"<p><b>Name: </b>" + name + "<br>",
                           "<b>Birthday: </b>" + birthday(date) + "<br>",
                           "<b>Turning: </b>" + QString::number(turning) + "<br>",
                           "<b>Last Enrolled: </b>" + program + "<br>",
                           "<b>Parent/Contact Name: </b><br>",
                           "<b>Address: </b>, ",
                           "  <br>",
                           "<b>Home Phone: </b><br>",
                           "</p>"};
    };
    // The age is the From year less the year of birth, 2026 - 2015 = 11. The same sum gives 16 for
    // Max and 0 for Ned.
    const QStringList miaCard = {
        "<p><b>Name: </b>Mia &lt;March&gt;<br>",
        "<b>Birthday: </b>" + birthday(miaBorn) + "<br>",
        "<b>Turning: </b>11<br>",
        "<b>Last Enrolled: </b>Term &lt;1&gt;<br>",
        "<b>Parent/Contact Name: </b>O'Hara &quot;P&quot;; #1 &lt;b&gt;&amp;<br>",
        "<b>Address: </b>1 &lt;Main&gt; St, ",
        "Perth WA 6000<br>",
        "<b>Home Phone: </b>9555 0000<br>",
        "</p>"};
    EXPECT_EQ(body("Birthday Report", "01/03/2026", "31/03/2026"),
              range + miaCard + card("Ned New", QDate(2026, 3, 10), 0, "") +
                  card("Max March", QDate(2010, 3, 20), 16, "") + QStringList{"<br><br>"});
    EXPECT_EQ(heading, "<font size='5'>Birthdays with Details</font>");

    // 29 February in a year without one.
    const QStringList leap = body("Birthday Report", "28/02/2026", "01/03/2026");
    EXPECT_EQ(leap.mid(3), card("Lea Leap", QDate(2012, 2, 29), 14, "") + QStringList{"<br><br>"});
    const QStringList none = {"<p>There are no birthdays.</p>", "<br><br>"};
    // Ends the day before Mia's birthday on 5 March, which leaves nobody in the range.
    EXPECT_EQ(body("Birthday Report", "01/03/2026", "04/03/2026").mid(3), none);
    // A To date before the From date is not refused within one year; the run goes through and
    // finds nobody.
    EXPECT_EQ(body("Birthday Report", "31/03/2026", "01/03/2026").mid(3), none);
}

namespace {

// The whole page after the heading for the given programs and counts. Names must be passed in
// escaped already, and without rows the total line still follows the opening of the table.
QStringList enrolmentsPage(const QList<std::pair<QString, int>> &rows, int total)
{
    QStringList lines = {"<font size='2'><br><br>",
                         "<table border='0' width='100%' cellpadding='0' cellspacing='0' "
                         "bordercolor='#000000'>"};
    for (const auto &[name, n] : rows)
        lines << "<tr>"
              << "<td>" + name + "</td>"
              << "<td>" + QString::number(n) + "</td>"
              << "</tr>";
    return lines << "<tr><td><b>Total Number of Bookings Matching the Criteria is "
                    "</b></td><td><b>" +
                        QString::number(total) + "</b></td></tr>"
                 << "</table>"
                 << "<br><br>";
}

} // namespace

// Each program's Confirmed and Tentative bookings, by start date, those without any
// left out, on the page with their total and in the workbook without one.
TEST_F(StudentValueTest, TotalEnrolmentsPageAndWorkbook)
{
    const QString title = QStringLiteral("Total Enrolments - Program Summary");
    // Run before anything is added: the page must appear with a total of 0 instead of failing on
    // empty tables.
    EXPECT_EQ(body(title), enrolmentsPage({}, 0));

    // Added in another order than their start dates; the last one inactive.
    const qint32 later = program("Later", QDate(2026, 6, 1));
    const qint32 none = program("None", QDate(2026, 3, 1));
    const qint32 first = program("Swim & <b>Dive \"A\" 'B' #;", QDate(2026, 1, 5));
    exec(QStringLiteral("UPDATE Programs SET Inactive = 1 WHERE ProgramID = %1").arg(later));
    const qint32 c1 = addClass(first);
    const qint32 student = person("Amy", "Ng");
    // One student booked forty times in one class, twenty Tentative and twenty Confirmed. A count
    // of 40 shows that bookings are counted here and not people.
    for (int i = 0; i < 40; ++i)
        addBooking(c1, student, i % 2 ? "Confirmed" : "Tentative");
    const qint32 noneClass = addClass(none);
    // The five statuses that don't count. They are this program's only bookings, so it must be
    // missing from the page and not shown with 0.
    for (const char *status : {"Waiting", "Catch Up", "Moved", "Cancelled", "No Show"})
        addBooking(noneClass, student, status);
    // One student in two classes of the program counts twice.
    const qint32 l1 = addClass(later), l2 = addClass(later, "Level 2");
    const qint32 both = person("Bo", "Th");
    addBooking(l1, both);
    addBooking(l2, both);
    // 23 bookings spread over the two classes, and with the two just above they make 25. The
    // Waiting one that follows must not raise this, so the page total is 40 + 25 = 65.
    for (int i = 0; i < 23; ++i)
        addBooking(i % 2 ? l1 : l2, student);
    addBooking(l1, student, "Waiting");

    EXPECT_EQ(
        body(title),
        enrolmentsPage({{"Swim &amp; &lt;b&gt;Dive &quot;A&quot; 'B' #;", 40}, {"Later", 25}}, 65));
    EXPECT_EQ(heading, "<font size='5'>Total Enrolments - Program Summary</font>");

    // Set up before the export so that the file handed over for opening lands in its list, where
    // the test picks up the path.
    OpenedFiles opened;
    reports::ReportRun run;
    run.title = title;
    reports::RunExport(run);
    EXPECT_TRUE(script->shown().isEmpty());
    ASSERT_EQ(opened.given.size(), 1);
    office::WorkbookFile book(opened.given.first());
    // Sheets are counted from 0, rows and columns from 1. The title is in row 1, the programs
    // start in row 3, and row 5 must be empty since the workbook has no total line. The name
    // stands there unescaped, as a cell holds plain text and not HTML.
    EXPECT_EQ(book.cellText(0, 1, 1), QStringLiteral("Total Enrolments"));
    EXPECT_EQ(book.cellText(0, 3, 1), QStringLiteral("Swim & <b>Dive \"A\" 'B' #;"));
    EXPECT_EQ(book.cellText(0, 3, 2), QStringLiteral("40"));
    EXPECT_EQ(book.cellText(0, 4, 1), QStringLiteral("Later"));
    EXPECT_EQ(book.cellText(0, 4, 2), QStringLiteral("25"));
    EXPECT_EQ(book.cellText(0, 5, 1), QString());
    EXPECT_EQ(book.cellText(0, 5, 2), QString());
    // cellText() gives text whatever the cell holds, so the sheet's XML is looked at as well. A
    // shared string would leave an index in the v element; 40 standing there itself shows the
    // count stored as a number that Excel can add up.
    const QString sheet = QString::fromUtf8(book.part(QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B3\"[^>]*><v>40</v>"))))
        << qPrintable(sheet);
    // The export leaves the workbook in place after handing it over, so the test removes it.
    QFile::remove(opened.given.first());
}

// A workbook that cannot be written is reported, and nothing opens.
TEST_F(StudentValueTest, WorkbookThatCannotBeWrittenIsReported)
{
    addBooking(addClass(program("Term 1", QDate(2026, 2, 2))), person("Amy", "Ng"));
    // qgetenv() returns an empty value both for a variable that is unset and for one that is
    // empty. This flag tells them apart, so that the environment can be put back exactly as it
    // was.
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray saved = qgetenv("TMPDIR");
    // The temporary folder is a file: nothing can be written inside it.
    dir.write("notafolder", "x");
    qputenv("TMPDIR", dir.file("notafolder").toUtf8());
    OpenedFiles opened;
    reports::ReportRun run;
    run.title = QStringLiteral("Total Enrolments - Program Summary");
    // The answer has to be waiting before the export runs, because the message box comes up in the
    // middle of RunExport().
    script->answer(ui::vbOK);
    reports::RunExport(run);
    // Restored before the checks: a failing ASSERT leaves the test at once, and later tests in the
    // process would then inherit the unusable temporary folder.
    if (wasSet)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
    EXPECT_TRUE(opened.given.isEmpty());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().first().title, QStringLiteral("Oops!"));
    // The error number may vary with the system, so the check asks for the "(Err#" form with some
    // number and leaves the rest of the text open.
    EXPECT_TRUE(script->shown().first().text.contains(QRegularExpression("\\(Err#\\d+ ")))
        << qPrintable(script->shown().first().text);
}

// The nine pages are registered: their nodes of the report tree are enabled, and the
// tree's export button of the total enrolments is enabled and writes the workbook.
TEST_F(StudentValueTest, PagesAndWorkbookAreRegistered)
{
    addBooking(addClass(program("Term 1", QDate(2026, 2, 2))), person("Amy", "Ng"));
    // Works because SetUp() has registered the window under this name; the cast relies on that
    // name standing for a frmReports.
    auto *w = static_cast<frmReports *>(ui::LoadWindowByName(QStringLiteral("frmReports")));
    QTreeWidgetItem *enrolments = nullptr;
    QStringList enabled;
    // Walks the nodes at all levels of the tree, noting the text of the enabled ones and keeping
    // the enrolments node to select it further down.
    for (QTreeWidgetItemIterator it(w->tree); *it; ++it) {
        if ((*it)->flags() & Qt::ItemIsEnabled)
            enabled << (*it)->text(0);
        if ((*it)->text(0) == QStringLiteral("Total Enrolments - Program Summary"))
            enrolments = *it;
    }
    for (const char *title :
         {"Average Life Time Value [Cash]", "Average Life Time Value [Accrual]",
          "Average Spend - Program Summary [Cash]", "Average Spend - Program Summary [Accrual]",
          "Active Students", "Inactive Students", "Most Valuable Families", "Birthday Report",
          "Total Enrolments - Program Summary"}) {
        // Asked twice over: the catalogue must know the page as available, and the tree must have
        // drawn that conclusion and enabled its node.
        EXPECT_TRUE(reports::IsReportAvailable(title)) << title;
        EXPECT_TRUE(enabled.contains(title)) << title;
    }
    ASSERT_NE(enrolments, nullptr);
    // The export button follows the selected node, so the node has to be current before the
    // button's state and text are checked.
    w->tree->setCurrentItem(enrolments);
    EXPECT_TRUE(w->cmdExport->isEnabled());
    EXPECT_EQ(w->cmdExport->text(), QStringLiteral("Export to Excel"));
    OpenedFiles opened;
    // Goes the way a user does, from the button to the finished file, where the test above calls
    // RunExport() directly.
    w->cmdExport->click();
    EXPECT_TRUE(script->shown().isEmpty());
    ASSERT_EQ(opened.given.size(), 1);
    office::WorkbookFile book(opened.given.first());
    EXPECT_EQ(book.cellText(0, 3, 1), QStringLiteral("Term 1"));
    EXPECT_EQ(book.cellText(0, 3, 2), QStringLiteral("1"));
    QFile::remove(opened.given.first());
    w->unload();
}

// Counts and totals go past 32,767: a program of 40,000 bookings.
TEST_F(StudentValueTest, CountsPastSixteenBits)
{
    const qint32 p = program("Big", QDate(2026, 2, 2));
    const qint32 cls = addClass(p);
    const qint32 b = addBooking(cls, person("Amy", "Ng"));
    // One statement copies the first booking instead of adding each through the fixture. n runs
    // from 2 to 40000, which is 39,999 rows, and joined with the single booking picked by its
    // BookingID it adds as many copies. With the original that makes 40,000.
    runSqlite(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 40000) INSERT INTO Bookings (ClassID, StudentID, Status) "
                             "SELECT ClassID, StudentID, Status FROM Bookings, n WHERE "
                             "BookingID = %1;")
                  .arg(b)
                  .toUtf8());
    EXPECT_EQ(body("Total Enrolments - Program Summary"), enrolmentsPage({{"Big", 40000}}, 40000));
}
