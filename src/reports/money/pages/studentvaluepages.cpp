// The pages about what students are worth and who they are: the average lifetime value
// and the average spend per program (each on the cash and the accrual basis), the active
// and inactive students of a date range, the most valuable families, the birthdays of a
// date range and the total enrolments of every program, with its workbook.
#include "register.h"

#include "core/centresettings.h"
#include "core/sqlquote.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "platform/vb/currency.h"
#include "platform/vb/format.h"
#include "reports/exports/excelexport.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"
#include "students/imodstudents.h"
#include "timetable/programs.h"

namespace reports {

namespace {

// The part after the semicolon formats negative amounts: 1234.5 is shown as $1,234.50 and -5 as
// -$5.00.
const QString SummaryMoney = QStringLiteral("$#,###,##0.00;-$#,###,##0.00");
// The % sign multiplies by 100, so the value passed in must be a fraction: 0.875 is shown as
// 87.50%.
const QString Percentage = QStringLiteral("##0.00%;-##0.00");
// The outer brackets keep the OR together when the test is joined to others with AND. A statement
// using it must have Bookings in its FROM under that name. The lifetime value and the activity
// pages spell the same two statuses out in their own SQL, so a change here has to be made there
// too.
const QString PlaceHeld =
    QStringLiteral("((Bookings.Status='Confirmed') OR (Bookings.Status='Tentative'))");

// A sum of the first row; Null counts as 0.
vb::Currency moneyAt(RunRecordset &rs, int column)
{
    // Without a row there is nothing to read, so the end is tested before the value is asked for.
    if (rs.eof())
        return vb::Currency(0);
    // A Sum over no rows still gives one row, holding Null; Nz makes that 0 before CCur converts
    // it.
    return vb::CCur(vb::Nz(rs.value(column), 0));
}

// The single value of a Count(*) statement.
qint64 countOf(RunRecordset &rs, const QString &sql)
{
    // Opens and closes the caller's record set, so rs must not be holding a result that is still
    // needed.
    rs.open(sql);
    // The count goes through a double, exact for whole numbers up to 2^53, because CLng stops at
    // 2,147,483,647.
    const qint64 n = rs.eof() ? 0 : qint64(vb::CDbl(vb::Nz(rs.value(0), 0)));
    rs.close();
    return n;
}

// The accrual revenue of the one-row result of
// "Sum(DiscountAmount), Sum(DiscountGST), Sum(ChargeAmount), Sum(ChargeGST)".
vb::Currency accrualOf(RunRecordset &rs)
{
    // The positions rest on the order of the SELECT list, so both statements read through here
    // must keep it. Charges of 110 with 10 of tax in them and discounts of 20 give 110 - 10 - 20 =
    // 80.
    return moneyAt(rs, 2) - moneyAt(rs, 3) - moneyAt(rs, 0);
}

QString money(vb::Currency amount, const QString &pattern = SummaryMoney)
{
    // The amount goes into the variant as a Currency, so Format works on the exact decimal value
    // and not on a double.
    return vb::Format(QVariant::fromValue(amount), pattern);
}

// A quotient worked out in double precision and kept as currency.
vb::Currency quotient(vb::Currency numerator, double denominator)
{
    // The caller must rule out a zero denominator first. Currency keeps four decimals, so 100
    // divided by 3 becomes 33.3333, and later steps work on from that rounded figure.
    return vb::Currency(numerator.toDouble() / denominator);
}

// Cash adds up RevenueAmount; Accrual takes charges less their tax and the discounts. On the
// average spend page the basis also decides which classes count.
enum class Basis { Cash, Accrual };

// The three summary lines of the lifetime value. Nobody holding a place leaves the
// average at $0.00 rather than dividing by nothing.
void lifetimeValue(ReportRun &run, Basis basis)
{
    // Both bases share the count of students and the layout; they differ in the title and in the
    // ledger sum. The page takes no dates: it covers the whole Payments table.
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    const bool cash = basis == Basis::Cash;
    frame.head({cash ? QStringLiteral("Average Life Time Value [Cash]")
                     : QStringLiteral("Life Time Value [Accrual]"),
                QString(), false, ReportFrame::SizeLine::TwoLines});

    // The two statements return different columns, so the reader chosen below must match: column 0
    // alone for cash, all four through accrualOf for accrual.
    run.rsClasses.open(cash ? QStringLiteral("SELECT Sum(RevenueAmount) FROM Payments;")
                            : QStringLiteral("SELECT Sum(DiscountAmount), Sum(DiscountGST), "
                                             "Sum(ChargeAmount), Sum(ChargeGST) FROM Payments;"));
    const vb::Currency total = cash ? moneyAt(run.rsClasses, 0) : accrualOf(run.rsClasses);
    // The total has been copied out, so the record set can be closed and lent to countOf.
    run.rsClasses.close();
    // Counting Students by way of IN takes a student once, however many places they hold: three
    // bookings of one student add 1, where a count of Bookings would add 3.
    const qint64 students = countOf(
        run.rsClasses, QStringLiteral("SELECT Count(*) FROM Students WHERE StudentID IN (SELECT "
                                      "StudentID FROM Bookings WHERE ((Bookings.Status = "
                                      "'Confirmed') OR (Bookings.Status = 'Tentative')));"));
    // A total of 12,000 over 3 students gives $4,000.00.
    const vb::Currency average = students > 0 ? quotient(total, double(students)) : vb::Currency(0);

    frame.line(QStringLiteral("<b>Total Revenue Received: </b>") + money(total) +
               QStringLiteral("<br>"));
    frame.line(QStringLiteral("<b>Total Number of Students: </b>") + QString::number(students) +
               QStringLiteral("<br>"));
    frame.line(QStringLiteral("<b>Average Life Time Value (LTV): </b>") + money(average) +
               QStringLiteral("<br><br>"));
    frame.footer();
    run.handOff();
}

// Per program: what an enrolment brought in against the advertised price of its classes
// charged per enrolment.
void averageSpend(ReportRun &run, Basis basis)
{
    // One pass over the programs. Each takes up to four figures from the data file (revenue,
    // places held, summed class prices, number of classes), turns them into averages per enrolment
    // and per session, and writes a row if the average is not zero. rsBookings holds the list of
    // programs throughout, while rsClasses is opened and closed again for every inner statement.
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    const bool cash = basis == Basis::Cash;
    frame.head(
        {cash ? QStringLiteral("Average Spend [Cash]") : QStringLiteral("Average Spend [Accrual]"),
         QString(), false, ReportFrame::SizeLine::TwoLines, ReportFrame::HeadingCellStyle()});
    frame.table(ReportFrame::Table::Standard);
    // This first heading row splits the width 60/40, the right part spanning the six figure
    // columns named in the row below.
    frame.line(QStringLiteral("<tr><td bgcolor='#C0C0C0' width='60%' style='bottom-border-style: "
                              "none'>&nbsp;</td>"));
    frame.line(QStringLiteral("<td colspan='6' bgcolor='#C0C0C0' width='40%' "
                              "align='center'><font size='2'>FIGURES PER ENROLMENT</td></tr>"));
    frame.lineRowStart();
    // The program's 58% and six columns of 7% make up 100%. The data rows repeat these widths and
    // must write their six figures in the order of these headings.
    frame.headingCell(QStringLiteral("PROGRAM"), QStringLiteral("58%"));
    const QString word = cash ? QStringLiteral("RECEIPT") : QStringLiteral("CHARGE");
    for (const QString &head :
         {QStringLiteral("AVERAGE ADVERTISED PRICE"), QStringLiteral("AVERAGE ") + word,
          QStringLiteral("NUM SESSIONS"), QStringLiteral("AVERAGE ADVERTISED PER SESSION"),
          QStringLiteral("AVERAGE ") + word + QStringLiteral(" PER SESSION"),
          word + QStringLiteral(" % OF ADVERTISED")})
        frame.headingCell(head, QStringLiteral("7%"));
    frame.lineRowEnd();

    const QString cell = QStringLiteral("<td width='7%' align='center'>");
    // This record set stays open until the last program is done, so nothing inside the loop may
    // reuse it.
    run.rsBookings.open(
        QStringLiteral("SELECT ProgramID, Program FROM Programs ORDER BY Programs.[StartDate];"));
    while (!run.rsBookings.eof()) {
        // The id is converted to a number before it goes into the SQL text of the statements
        // below.
        const qint32 programId = vb::CLng(run.rsBookings.value(0));
        const QString id = Global::SqlNumber(programId);
        // The classes whose ledger rows and bookings count.
        const QString classes =
            QStringLiteral("(SELECT Classes.ClassID FROM Classes WHERE Classes.ProgramID=") + id +
            (cash ? QString() : QStringLiteral(" AND Classes.ChargePerSession=0")) +
            QLatin1Char(')');
        // Cash counts the payments for all classes of the program; accrual keeps to the classes
        // with ChargePerSession=0. Neither statement tests the booking's status.
        vb::Currency revenue;
        if (cash) {
            run.rsClasses.open(QStringLiteral("SELECT Sum(RevenueAmount) FROM Payments, Bookings "
                                              "WHERE Bookings.BookingID = Payments.BookingID AND "
                                              "Bookings.ClassID In ") +
                               classes + QLatin1Char(';'));
            revenue = moneyAt(run.rsClasses, 0);
        } else {
            run.rsClasses.open(
                QStringLiteral("SELECT Sum(DiscountAmount), Sum(DiscountGST), Sum(ChargeAmount), "
                               "Sum(ChargeGST) FROM Payments, Bookings WHERE Bookings.BookingID = "
                               "Payments.BookingID AND Bookings.ClassID In ") +
                classes + QLatin1Char(';'));
            revenue = accrualOf(run.rsClasses);
        }
        run.rsClasses.close();
        // The same set of classes as for the revenue, so that the division below compares like
        // with like; here the booking must also be Confirmed or Tentative.
        const qint64 enrolments = countOf(
            run.rsClasses, QStringLiteral("SELECT Count(*) FROM Bookings WHERE "
                                          "Bookings.ClassID IN ") +
                               classes + QStringLiteral(" AND ") + PlaceHeld + QLatin1Char(';'));
        // The advertised price is taken from the classes with ChargePerSession=0 on both bases,
        // unlike the revenue on the cash basis.
        run.rsClasses.open(QStringLiteral("SELECT Sum(Classes.Cost) FROM Classes WHERE "
                                          "Classes.ProgramID=") +
                           id + QStringLiteral(" AND Classes.ChargePerSession=0;"));
        const vb::Currency advertisedTotal = moneyAt(run.rsClasses, 0);
        run.rsClasses.close();
        const qint64 classCount =
            countOf(run.rsClasses, QStringLiteral("SELECT Count(*) FROM Classes WHERE "
                                                  "Classes.ProgramID=") +
                                       id + QStringLiteral(" AND Classes.ChargePerSession=0;"));

        // The plain mean of the class prices, not weighted by enrolments: classes at 100 and 300
        // give 200 whatever number of places each has. A program with no such class gets 0.
        const vb::Currency advertised =
            classCount > 0 ? quotient(advertisedTotal, double(classCount)) : vb::Currency(0);
        // With no place held there is nothing to divide by, and the whole revenue stands as the
        // average.
        const vb::Currency average =
            enrolments > 0 ? quotient(revenue, double(enrolments)) : revenue;
        const int sessions = imodPrograms::GetProgramNumSessions(programId);
        vb::Currency advertisedPerSession, averagePerSession;
        // A program without sessions leaves both figures at 0, which leads to a ratio of 0 and the
        // N/A cells below.
        if (sessions != 0) {
            advertisedPerSession = quotient(advertised, sessions);
            averagePerSession = quotient(average, sessions);
        }
        // Worked out from the rounded figures per session. An advertised 200 and an average of 150
        // over 10 sessions give 20 and 15, a ratio of 0.75, shown as 75.00%. An advertised 0 would
        // divide by zero, hence the test.
        const double ratio = advertisedPerSession != vb::Currency(0)
                                 ? averagePerSession.toDouble() / advertisedPerSession.toDouble()
                                 : 0.0;
        // On the cash basis the ratio is cut to Currency's four decimals before it is formatted;
        // on the accrual basis it stays a double.
        const QVariant percentage =
            cash ? QVariant::fromValue(vb::Currency(ratio)) : QVariant(ratio);

        // Programs whose average is zero get no row. A negative average, as when discounts exceed
        // charges, is still listed.
        if (average != vb::Currency(0)) {
            frame.rowStart();
            frame.line(QStringLiteral("<td width='58%' align='left'>") +
                       Html(run.rsBookings.value(1)) + QStringLiteral("</td>"));
            frame.line(cell + money(advertised) + QStringLiteral("</td>"));
            frame.line(cell + money(average) + QStringLiteral("</td>"));
            frame.line(cell + QString::number(sessions) + QStringLiteral("</td>"));
            if (averagePerSession != vb::Currency(0)) {
                frame.line(cell + money(advertisedPerSession) + QStringLiteral("</td>"));
                frame.line(cell + money(averagePerSession) + QStringLiteral("</td>"));
                frame.line(cell + vb::Format(percentage, Percentage) + QStringLiteral("</td>"));
            } else {
                // Three cells stand in for the three figures that depend on sessions, so the row
                // keeps its seven columns.
                for (int i = 0; i < 3; ++i)
                    frame.line(QStringLiteral("<td width='7%' align='center'> N/A </td>"));
            }
            frame.rowEnd();
        }
        run.rsBookings.moveNext();
    }
    run.rsBookings.close();
    frame.line(QStringLiteral("</table><br><br>"));
    frame.footer();
    run.handOff();
}

// The people holding a place in a class that runs during the run's dates (active), or
// the students holding none (inactive).
void studentActivity(ReportRun &run, bool active)
{
    // Both lists rest on one subquery, `booked`: the active page takes the students in it, the
    // inactive page those outside it.
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    const QString title =
        active ? QStringLiteral("Active Students") : QStringLiteral("Inactive Students");
    frame.head({title, QString()});
    frame.dateRange(run.fromText, run.toText, true);

    const QString f = Global::SqlDate(run.from);
    const QString t = Global::SqlDate(run.to);
    // A class runs during the dates if it starts in them, ends in them, or covers them whole. The
    // third test is needed for a class from 1 March to 30 June and a range of 1 to 30 April, where
    // neither end falls inside. The inner SELECT then demands that the student's place in that
    // very class is Confirmed or Tentative.
    const QString booked =
        QStringLiteral("(SELECT Tmp.StudentID FROM Students AS Tmp INNER JOIN (Classes INNER "
                       "JOIN Bookings ON Classes.ClassID = Bookings.ClassID) ON Tmp.StudentID = "
                       "Bookings.StudentID WHERE (((Classes.StartDate) Between ") +
        f + QStringLiteral(" AND ") + t + QStringLiteral(") OR ((Classes.EndDate) Between ") + f +
        QStringLiteral(" AND ") + t + QStringLiteral(") OR (((Classes.StartDate) <= ") + f +
        QStringLiteral(") AND ((Classes.EndDate) >=") + t +
        QStringLiteral("))) AND ((Bookings.StudentID) In (SELECT Tmp2.StudentID FROM Bookings As "
                       "Tmp2 WHERE (Status='Confirmed' OR Status='Tentative') AND Tmp2.ClassID = "
                       "Classes.ClassID)))");
    // Only the inactive list asks for Student='Y'; the active list takes anyone holding a place.
    // The inner joins keep Null ids out of `booked`, which matters because a single Null in the
    // list would make NOT In match nobody.
    run.rsClasses.open(
        QStringLiteral("SELECT Students.StudentID, Students.[First Name], Students.[Last Name] "
                       "FROM Students WHERE ") +
        (active ? QStringLiteral("Students.StudentID In ")
                : QStringLiteral("Students.Student='Y' AND Students.StudentID NOT In ")) +
        booked + QStringLiteral(" ORDER BY Students.[Last Name], Students.[First Name];"));
    // Counted as the lines are written, so the closing figure agrees with the names above it. In
    // yields a student once, even with places in several classes.
    qint64 count = 0;
    while (!run.rsClasses.eof()) {
        frame.line(Html(run.rsClasses.value(2)) + QStringLiteral(", ") +
                   Html(run.rsClasses.value(1)) + QStringLiteral("<br>"));
        ++count;
        run.rsClasses.moveNext();
    }
    run.rsClasses.close();
    frame.line(QStringLiteral("<br>"));
    frame.line(QStringLiteral("<b>") + QString::number(count) + QLatin1Char(' ') + title +
               QStringLiteral(".</b><br><br>"));
    frame.footer();
    run.handOff();
}

// The payers outside families and the families, by what they have paid, the first
// count of them listed.
void mostValuableFamilies(ReportRun &run)
{
    // The run's argument sets the length of the list, 20 when none is given.
    const qint32 top = run.argument.isValid() ? vb::CLng(run.argument) : 20;
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({QStringLiteral("Most Valuable Families - Top ") + QString::number(top), QString(),
                false, ReportFrame::SizeLine::OneLine,
                ReportFrame::DataCellStyle() + ReportFrame::HeadingCellStyle()});
    // The first half takes payers whose Family is 0, under their own names. The second takes
    // payers with a Family number, and names the row after the student whose StudentID is that
    // number: two members of family 12 who paid 300 and 200 make one row of 500 under student 12's
    // name. The last ORDER BY ranks the two halves together, and the loop below relies on it.
    run.rsBookings.open(QStringLiteral(
        "(SELECT Students.[First Name], Students.[Last Name], Students.Family, "
        "Sum(Payments.Amount) AS SumOfAmount "
        "FROM Payments INNER JOIN Students ON Payments.SID = Students.StudentID "
        "GROUP BY Students.[First Name], Students.[Last Name], Students.Family "
        "Having (((Students.Family) = 0)) "
        "ORDER BY Sum(Payments.Amount) DESC) "
        "Union "
        "(SELECT Students.[First Name], Students.[Last Name], Students_1.Family, "
        "Sum(Payments.Amount) AS SumOfAmount "
        "FROM (Payments INNER JOIN Students AS Students_1 ON Payments.SID = "
        "Students_1.StudentID) INNER JOIN Students ON Students_1.Family = Students.StudentID "
        "GROUP BY Students.[First Name], Students.[Last Name], Students_1.[Family] "
        "Having ((Not (Students_1.Family) = 0)) "
        "ORDER BY Sum(Payments.Amount) DESC) "
        "ORDER BY SumOfAmount DESC;"));
    frame.table(ReportFrame::Table::Narrow);
    frame.lineRowStart();
    for (const char *head : {"NO.", "NAME", "AMOUNT"})
        frame.headingCell(QString::fromLatin1(head));
    frame.lineRowEnd();
    vb::Currency total;
    // Stops at the requested length or at the last row, whichever comes first. The title and the
    // total line show the requested number even if fewer rows exist; a number below 1 lists
    // nobody.
    for (qint32 i = 1; i <= top && !run.rsBookings.eof(); ++i) {
        // Column 3 is SumOfAmount; columns 0 and 1 are the names.
        const vb::Currency amount = moneyAt(run.rsBookings, 3);
        frame.lineRowStart();
        frame.ownCell(QStringLiteral("<td class='c' width='30'>") + QString::number(i) +
                      QStringLiteral("</td>"));
        frame.leftCell(vb::CStr(vb::Nz(run.rsBookings.value(0))) + QLatin1Char(' ') +
                       vb::CStr(vb::Nz(run.rsBookings.value(1))));
        frame.rowMoneyCell(amount);
        frame.lineRowEnd();
        total += amount;
        run.rsBookings.moveNext();
    }
    run.rsBookings.close();
    frame.tableEnd();
    frame.line(QStringLiteral("<br><br>"));
    frame.line(QStringLiteral("<br><b>Total Received from Top ") + QString::number(top) +
               QStringLiteral(": </b>") + TotalMoney(total));
    frame.line(QStringLiteral("<br><br>"));
    frame.footer();
    run.handOff();
}

// The people whose birthday falls in the run's dates (both in one year: the run
// refused any others), with their details.
void birthdays(ReportRun &run)
{
    // Birthdays are matched by giving each one the year of the run's first day and comparing the
    // result with the two dates as numbers, which is why both dates must lie in one year.
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({QStringLiteral("Birthdays with Details"), QString()});
    frame.line(QStringLiteral("<b>Viewing Birthdays Between ") +
               Html(vb::Format(QVariant(run.from), Global::DateFormat)) + QStringLiteral(" And ") +
               Html(vb::Format(QVariant(run.to), Global::DateFormat)) + QStringLiteral("</b>"));
    frame.line(QStringLiteral("<br><br>"));

    // Writes a date as year, month and day in one number, 5 March 2024 as 20240305, so that
    // numeric order is date order. The SQL below builds the same form by putting the year before
    // "mmdd".
    const auto dayNumber = [](const QDate &date) {
        return Global::SqlNumber(qint32(date.year() * 10000 + date.month() * 100 + date.day()));
    };
    RunRecordset people;
    // Between takes its bounds in either order; a range whose last day comes before its
    // first lists nobody.
    const bool inOrder = run.from <= run.to;
    // With a range of 1 to 31 March 2024, someone born on 5 March 2015 becomes 20240305 and lies
    // between 20240301 and 20240331. A birthday on 29 February in a common year sorts after the
    // 28th and before 1 March.
    if (inOrder)
        people.open(QStringLiteral("SELECT * FROM Students WHERE ((") +
                    Global::SqlNumber(qint32(run.from.year())) +
                    QStringLiteral(" & Format([Date of Birth], \"mmdd\")) Between ") +
                    dayNumber(run.from) + QStringLiteral(" And ") + dayNumber(run.to) +
                    QStringLiteral(") ORDER BY Format([Date of Birth],\"mmdd\")"));
    // The order is tested first, since `people` has not been opened when the dates are reversed.
    if (!inOrder || people.eof()) {
        frame.line(QStringLiteral("<p>There are no birthdays.</p>"));
    }
    while (inOrder && !people.eof()) {
        const QVariant born = people.value(QStringLiteral("Date of Birth"));
        // Needed for the year of birth alone; the text of the birthday is formatted from the value
        // as read.
        const QDate birth = vb::CDate(born).date();
        // Apart from the date of birth, the fields are read by position in SELECT *, so adding or
        // moving a column in Students shifts what these lines print.
        frame.line(QStringLiteral("<p><b>Name: </b>") + Html(people.value(1)) + QLatin1Char(' ') +
                   Html(people.value(2)) + QStringLiteral("<br>"));
        frame.line(QStringLiteral("<b>Birthday: </b>") +
                   Html(vb::Format(born, QStringLiteral("dddd mmmm dd"))) + QStringLiteral("<br>"));
        // The age reached in the year of the run, a difference of years alone: born in 2015 and
        // run for 2024 gives 9.
        frame.line(QStringLiteral("<b>Turning: </b>") +
                   QString::number(run.to.year() - birth.year()) + QStringLiteral("<br>"));
        // Looked up person by person, so a long list costs a call for each.
        frame.line(QStringLiteral("<b>Last Enrolled: </b>") +
                   Html(imodStudents::GetProgramHistory(vb::CLng(people.value(0)))) +
                   QStringLiteral("<br>"));
        frame.line(QStringLiteral("<b>Parent/Contact Name: </b>") + Html(people.value(4)) +
                   QStringLiteral("<br>"));
        frame.line(QStringLiteral("<b>Address: </b>") + Html(people.value(5)) +
                   QStringLiteral(", "));
        frame.line(Html(people.value(6)) + QLatin1Char(' ') + Html(people.value(7)) +
                   QLatin1Char(' ') + Html(people.value(8)) + QStringLiteral("<br>"));
        frame.line(QStringLiteral("<b>Home Phone: </b>") + Html(people.value(9)) +
                   QStringLiteral("<br>"));
        frame.line(QStringLiteral("</p>"));
        people.moveNext();
    }
    people.close();
    frame.line(QStringLiteral("<br><br>"));
    frame.footer();
    run.handOff();
}

// One program's line, handed from programEnrolments to the page and to the workbook.
struct ProgramCount
{
    // Kept as read, possibly Null: the page escapes it for HTML, the workbook turns it into plain
    // text.
    QVariant name;
    qint64 count = 0;
};

// Every program, by start date, with its Confirmed and Tentative bookings; those
// without any left out.
QList<ProgramCount> programEnrolments(RunRecordset &programs)
{
    // Serves both the page and the workbook, so the two list the same programs in the same order.
    QList<ProgramCount> out;
    // A record set of its own, because countOf opens and closes the one it is given and `programs`
    // is still being walked.
    RunRecordset counter;
    programs.open(QStringLiteral("SELECT ProgramID, Program FROM Programs ORDER BY "
                                 "Programs.StartDate;"));
    while (!programs.eof()) {
        const qint64 n = countOf(
            counter, QStringLiteral("SELECT Count(*) FROM Bookings, Classes WHERE "
                                    "Bookings.ClassID = Classes.ClassID AND Classes.ProgramID=") +
                         Global::SqlNumber(vb::CLng(programs.value(0))) + QStringLiteral(" AND ") +
                         PlaceHeld + QLatin1Char(';'));
        // This drops the programs with a count of 0, so an empty list means no program has a place
        // held.
        if (n > 0)
            out.append({programs.value(1), n});
        programs.moveNext();
    }
    // Closed before returning, so the caller gets plain values and its record set back free for
    // use.
    programs.close();
    return out;
}

void totalEnrolments(ReportRun &run)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({QStringLiteral("Total Enrolments - Program Summary"), QString()});
    frame.table(ReportFrame::Table::Layout);
    // Summed from the rows shown. The programs left out have a count of 0, so the total is still
    // that of all programs.
    qint64 total = 0;
    for (const ProgramCount &program : programEnrolments(run.rsBookings)) {
        frame.rowStart();
        frame.line(QStringLiteral("<td>") + Html(program.name) + QStringLiteral("</td>"));
        frame.line(QStringLiteral("<td>") + QString::number(program.count) +
                   QStringLiteral("</td>"));
        frame.rowEnd();
        total += program.count;
    }
    frame.line(QStringLiteral("<tr><td><b>Total Number of Bookings Matching the Criteria is "
                              "</b></td><td><b>") +
               QString::number(total) + QStringLiteral("</b></td></tr>"));
    frame.tableEnd();
    frame.line(QStringLiteral("<br><br>"));
    frame.footer();
    run.handOff();
}

void exportTotalEnrolments(ReportRun &run)
{
    ui::Hourglass::show();
    // Two parallel lists: the label and the value at the same index belong to one program, so both
    // must be appended to together.
    QStringList labels;
    QList<double> values;
    for (const ProgramCount &program : programEnrolments(run.rsBookings)) {
        labels << vb::CStr(vb::Nz(program.name));
        values << double(program.count);
    }
    // The number of rows is passed separately and must equal the length of both lists; it is 0
    // when no program has bookings.
    Global::ExportColumnsToExcel(labels, values, qint32(labels.size()),
                                 QStringLiteral("Total Enrolments"));
}

} // namespace

// The names given here are what the generators are registered under and need not equal the page's
// title: the accrual lifetime value page, for one, is headed differently. The lambdas fix the
// basis or the active flag, as a generator is called with the run alone.
void RegisterStudentValuePages()
{
    RegisterReportGenerator(QStringLiteral("Average Life Time Value [Cash]"),
                            [](ReportRun &run) { lifetimeValue(run, Basis::Cash); });
    RegisterReportGenerator(QStringLiteral("Average Life Time Value [Accrual]"),
                            [](ReportRun &run) { lifetimeValue(run, Basis::Accrual); });
    RegisterReportGenerator(QStringLiteral("Average Spend - Program Summary [Cash]"),
                            [](ReportRun &run) { averageSpend(run, Basis::Cash); });
    RegisterReportGenerator(QStringLiteral("Average Spend - Program Summary [Accrual]"),
                            [](ReportRun &run) { averageSpend(run, Basis::Accrual); });
    RegisterReportGenerator(QStringLiteral("Active Students"),
                            [](ReportRun &run) { studentActivity(run, true); });
    RegisterReportGenerator(QStringLiteral("Inactive Students"),
                            [](ReportRun &run) { studentActivity(run, false); });
    RegisterReportGenerator(QStringLiteral("Most Valuable Families"), mostValuableFamilies);
    RegisterReportGenerator(QStringLiteral("Birthday Report"), birthdays);
    RegisterReportGenerator(QStringLiteral("Total Enrolments - Program Summary"), totalEnrolments);
    // Registered under the same name as its page, which ties the workbook to that report.
    RegisterReportExport(QStringLiteral("Total Enrolments - Program Summary"),
                         exportTotalEnrolments);
}

} // namespace reports
