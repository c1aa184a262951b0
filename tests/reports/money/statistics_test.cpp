/*
 * Checks the teaching, enrolment, attendance and money figures of imodStatistics against small
 * sets of classes, bookings, assessments, attendance marks and ledger rows. Tests insert their
 * data with fixture helpers, run a count or a grid fill, and compare the result as text; grids are
 * read back row by row as "label=value", so wording, order and rounding are pinned along with the
 * numbers. StatisticsTest covers one instructor, and ProgramStatisticsTest builds on it for whole
 * programs with one grid reused between fills. The base SetUp has to run first, since it creates
 * the program and the instructor that the helpers refer to.
 */
#include "platform/ui/flexgrid.h"
#include "platform/ui/hourglass.h"
#include "reports/money/imodstatistics.h"
#include "timetable/fixture/timetablefixture.h"

namespace {

// Starts each test with one program and one instructor but no class, so a test states exactly
// which classes belong to the instructor.
class StatisticsTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        swim = addProgram(QStringLiteral("Swim Term 1"));
        coach = addInstructor(QStringLiteral("Ann"), QStringLiteral("Coach"));
    }
    // The link to the instructor is what makes the class count in the instructor's figures; tests
    // call addClass directly when they want a class that must stay out of them. A max of 0 stands
    // for a class without a size.
    qint32 classOf(qint32 program, int max)
    {
        const qint32 c = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16,
                                  30, vb::Currency(100), max);
        linkInstructor(c, coach);
        return c;
    }
    // In the figures below, level 1 counts as a pass and level 0 as a fail; level 2 is left out of
    // both the passes and the total.
    void assess(qint32 classId, int passLevel)
    {
        exec(QStringLiteral("INSERT INTO Assessments (ClassID, PassLevel) VALUES (%1, %2)")
                 .arg(classId)
                 .arg(passLevel));
    }
    // Uses a new grid for each call, with no fixed rows or columns, so that row 0 and column 0
    // already hold data.
    QStringList gridRows(qint32 program)
    {
        ui::FlexGrid grid;
        grid.setFixedRows(0);
        grid.setFixedCols(0);
        grid.setCols(2);
        grid.setRows(3); // rows of an earlier program go
        // The instructor goes in as text here, while the count functions take the number.
        imodStatistics::FillInstructorStats(program, QString::number(coach), &grid);
        QStringList rows;
        for (int r = 0; r < grid.rows(); ++r)
            rows << grid.textMatrix(r, 0) + QLatin1Char('=') + grid.textMatrix(r, 1);
        return rows;
    }
    // Both ids are 0 until SetUp has stored the real ones.
    qint32 swim = 0;
    qint32 coach = 0;
};

} // namespace

// Pins the answers for no data. A program of 0 means every program for the counts. With no places
// the percentage function returns 0 while the grid line shows a dash, and with no assessments the
// pass rate is "0/0" in the long form but "N/A" in the short one.
TEST_F(StatisticsTest, InstructorWithoutClasses)
{
    using namespace imodStatistics;
    EXPECT_EQ(CountStudentsTaught(coach, 0), 0);
    EXPECT_EQ(CountPlacesTaught(coach, 0), 0);
    EXPECT_EQ(CountPlacesTaught(coach, swim), 0);
    EXPECT_EQ(GetPercentFull(coach, 0), 0);
    EXPECT_EQ(GetOverallPassRate(coach, false), QStringLiteral("0/0"));
    EXPECT_EQ(GetOverallPassRate(coach, true), QStringLiteral("N/A"));
    EXPECT_EQ(gridRows(swim),
              (QStringList{"Total places (max enrolments possible)=0", "Total students taught=0",
                           "Vacant (Available) spaces=0", "Number of Classes=0", "Class % Full=-",
                           "Pass Rate=0/0"}));
}

TEST_F(StatisticsTest, StudentsCountOnceAndOnlyWhenConfirmedOrTentative)
{
    // The second class has no size, so the places add up to 8 + 0 = 8. Kim is booked in both
    // classes, yet must count as one student.
    const qint32 a = classOf(swim, 8), b = classOf(swim, 0);
    const qint32 other = addClass(swim); // another instructor's class
    const qint32 kim = addStudent(QStringLiteral("Kim"), QStringLiteral("Ray"));
    addBooking(a, kim);
    addBooking(b, kim, QStringLiteral("Tentative"));
    // Each status gets a student of its own in the sized class, so counting any one of them by
    // mistake would raise the total above 1.
    for (const char *status : {"Waiting", "Catch Up", "Moved", "Cancelled", "No Show"})
        addBooking(a, addStudent(QString::fromLatin1(status), QStringLiteral("X")),
                   QString::fromLatin1(status));
    addBooking(other, addStudent(QStringLiteral("Elsewhere"), QStringLiteral("Y")));
    EXPECT_EQ(imodStatistics::CountStudentsTaught(coach, 0), 1);
    EXPECT_EQ(imodStatistics::CountStudentsTaught(coach, swim), 1);
    EXPECT_EQ(imodStatistics::CountPlacesTaught(coach, 0), 8);
    // 1 student in 8 places: 12.5 goes to the even 12.
    EXPECT_EQ(imodStatistics::GetPercentFull(coach, 0), 12);
    // Two more students make 3 in 8 places, 37.5%, which goes to the even 38. Both halves are
    // needed to pin the rounding: rounding half up would give 13 for the earlier 12.5, and cutting
    // off would give 37 here.
    for (int i = 0; i < 2; ++i)
        addBooking(a, addStudent(QStringLiteral("More"), QString::number(i)));
    EXPECT_EQ(imodStatistics::GetPercentFull(coach, 0), 38); // 37.5
    EXPECT_EQ(imodStatistics::GetPercentFull(coach, swim), 38);
}

// Checks the text on its own first, then the counting that feeds it. Here a half goes up: 1 of 8
// is 12.5% and reads 13%, unlike GetPercentFull, which gives 12 for the same share. A total of 0
// gives "0/0" with no percentage.
TEST_F(StatisticsTest, PassRateTexts)
{
    const struct
    {
        int passes, fails;
        const char *text;
    } cases[] = {{0, 0, "0/0"}, {7, 3, "7/10   (70%)"}, {2, 1, "2/3   (67%)"},
                 {1, 7, "1/8   (13%)"}, {0, 4, "0/4   (0%)"}};
    for (const auto &c : cases)
        EXPECT_EQ(imodStatistics::PassRateText(c.passes, c.fails), QString::fromLatin1(c.text))
            << c.text;

    // The instructor's classes span two programs, so the overall rate joins them: 2 passes and 1
    // fail give 2/3. For the first program alone the fail drops out, leaving 2/2.
    const qint32 a = classOf(swim, 8);
    const qint32 b = classOf(addProgram(QStringLiteral("Swim Term 2")), 8);
    assess(a, 1);
    assess(a, 1);
    assess(b, 0);
    assess(a, 2); // neither passed nor failed
    // Lies in the same program, so it would turn 2/2 into 3/3 if GetProgramPassRate ignored the
    // instructor.
    assess(addClass(swim), 1); // another instructor's class
    EXPECT_EQ(imodStatistics::GetOverallPassRate(coach, false), QStringLiteral("2/3   (67%)"));
    EXPECT_EQ(imodStatistics::GetOverallPassRate(coach, true), QStringLiteral("67%"));
    EXPECT_EQ(imodStatistics::GetProgramPassRate(swim, coach), QStringLiteral("2/2   (100%)"));
}

// 14 students in 6 + 6 places are 2 too many, and 14 / 12 = 116.67% shows as 117%; the percentage
// is not capped at 100. The second program's class of 20 must not leak into these lines.
TEST_F(StatisticsTest, GridOfOneProgram)
{
    const qint32 a = classOf(swim, 6), b = classOf(swim, 6);
    const qint32 term2 = addProgram(QStringLiteral("Swim Term 2"));
    classOf(term2, 20);
    for (int i = 0; i < 14; ++i)
        addBooking(i < 7 ? a : b, addStudent(QStringLiteral("S"), QString::number(i)));
    assess(a, 1);
    assess(b, 0);
    EXPECT_EQ(gridRows(swim),
              (QStringList{"Total places (max enrolments possible)=12",
                           "Total students taught=14",
                           "Number of spots over-capacity (over-full)=2", "Number of Classes=2",
                           "Class % Full=117%", "Pass Rate=1/2   (50%)"}));
    // Raises the places to 6 + 8 = 14, equal to the students: an exactly full program reads as 0
    // vacant, not as 0 over capacity.
    exec(QStringLiteral("UPDATE Classes SET [Max] = 8 WHERE ClassID = %1").arg(b));
    EXPECT_EQ(gridRows(swim)[2], QStringLiteral("Vacant (Available) spaces=0"));
    EXPECT_EQ(gridRows(term2)[2], QStringLiteral("Vacant (Available) spaces=20"));
    // No program: nothing matches.
    EXPECT_EQ(gridRows(0)[0], QStringLiteral("Total places (max enrolments possible)=0"));
}

// With 0 places there is nothing to divide by, so the percentage is a dash, while the capacity
// line still counts the one student as 1 over.
TEST_F(StatisticsTest, ProgramWithoutClassSizesShowsDash)
{
    const qint32 a = classOf(swim, 0);
    addBooking(a, addStudent(QStringLiteral("Kim"), QStringLiteral("Ray")));
    const QStringList rows = gridRows(swim);
    EXPECT_EQ(rows[2], QStringLiteral("Number of spots over-capacity (over-full)=1"));
    EXPECT_EQ(rows[4], QStringLiteral("Class % Full=-"));
}

namespace {

// The program figures: a program's classes, enrolments, ledger rows and
// attendance marks, with the two grids read back as "label=value" lines.
class ProgramStatisticsTest : public StatisticsTest
{
protected:
    // Books a new student on each call, the counter keeping the names apart, so the number of
    // calls equals the number of distinct students. Returns the booking's id for ledger rows and
    // attendance marks.
    qint32 enrol(qint32 classId, const QString &status = QStringLiteral("Confirmed"))
    {
        return addBooking(classId, addStudent(QStringLiteral("Pupil"), QString::number(++pupils)),
                          status);
    }
    // The amounts are text that goes into the statement as it stands, so they must be plain SQL
    // numbers, and the day must be yyyy-mm-dd. Tax on the charge is fixed at 0; the discount's tax
    // is a separate amount that the totals add to the discount.
    void ledger(qint32 booking, const QString &day, const char *charge, const char *received,
                const char *discount = "0", const char *discountTax = "0")
    {
        exec(QStringLiteral("INSERT INTO Payments (BookingID, [Date], Type, ChargeAmount, "
                            "ChargeGST, Amount, DiscountAmount, DiscountGST) VALUES (%1, #%2#, "
                            "'P', %3, 0, %4, %5, %6)")
                 .arg(booking)
                 .arg(day, QLatin1String(charge), QLatin1String(received),
                      QLatin1String(discount), QLatin1String(discountTax)));
    }
    static QStringList lines(const ui::FlexGrid &grid)
    {
        QStringList rows;
        for (int r = 0; r < grid.rows(); ++r)
            rows << grid.textMatrix(r, 0) + QLatin1Char('=') + grid.textMatrix(r, 1);
        return rows;
    }
    // Refills the shared grid, so a second call in a test also checks that the lines of the first
    // are replaced.
    QStringList summary(qint32 program)
    {
        imodStatistics::FillProgramStats(program, &grid);
        return lines(grid);
    }
    // The session range selects the attendance and catch-up lines and the dates select the
    // receipts; neither narrows the other.
    QStringList week(qint32 program, int first, int last, QDate from = QDate(2026, 3, 1),
                     QDate to = QDate(2026, 3, 7))
    {
        imodStatistics::FillProgramPeriodStats(program, first, last, from, to, &grid);
        return lines(grid);
    }
    void SetUp() override
    {
        StatisticsTest::SetUp();
        grid.setFixedRows(0);
        grid.setFixedCols(0);
        grid.setCols(2);
        // More rows than either fill produces (at most 10), so leftover rows would show up in the
        // comparisons.
        grid.setRows(12); // the lines of an earlier fill go
    }
    ui::FlexGrid grid;
    int pupils = 0;
};

} // namespace

TEST_F(ProgramStatisticsTest, PlacesEnrolmentsAndClassesWithoutLedgerRows)
{
    // 60 places over three classes, one of them inactive; 66 students, one of
    // them in two classes, and bookings that do not count.
    const int sizes[] = {20, 25, 15};
    QList<qint32> classes;
    for (int size : sizes)
        classes << classOf(swim, size);
    // The inactive class still counts: the expected figures keep its 15 places and all three
    // classes.
    exec(QStringLiteral("UPDATE Classes SET ClassActive = 0 WHERE ClassID = %1").arg(classes[2]));
    // Classes with places but no students give 0%; the dash is kept for a program with no places.
    EXPECT_EQ(summary(swim)[4], QStringLiteral("Class % Full=0%"));
    // Gives each class 22 students, with both counting statuses mixed in.
    for (int i = 0; i < 66; ++i)
        enrol(classes[i % 3], i % 2 ? QStringLiteral("Tentative") : QStringLiteral("Confirmed"));
    // Books the 22 students of the second class into the first one too. Students are counted once,
    // so the total must stay 66.
    exec(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, SessionNo) SELECT "
                        "StudentID, %1, 'Confirmed', 0 FROM Bookings WHERE ClassID = %2")
             .arg(classes[0])
             .arg(classes[1]));
    for (const char *status : {"Waiting", "Catch Up", "Cancelled"})
        enrol(classes[0], QLatin1String(status));
    // 66 students in 60 places are 6 over and 66 * 100 / 60 = 110%. With no ledger rows the money
    // lines are missing, which leaves six lines.
    const int places = 20 + 25 + 15, students = 66;
    EXPECT_EQ(summary(swim),
              (QStringList{"Total places (max enrolments possible)=" + QString::number(places),
                           "Total students enrolled=" + QString::number(students),
                           "Number of spots over-capacity (over-full)=" +
                               QString::number(students - places),
                           "Number of Classes=3",
                           "Class % Full=" + QString::number(students * 100 / places) + "%",
                           "Pass Rate=0/0"}));

    // The pass rate of every class of the program, whoever taught it.
    assess(classes[0], 1);
    // This class has no link to the instructor but belongs to the program, so its fail counts; the
    // pass below is the instructor's but in another program, so it does not. Together with the
    // first pass that makes 1/2.
    assess(addClass(swim, QStringLiteral("Level 2")), 0);
    assess(classOf(addProgram(QStringLiteral("Other")), 5), 1);
    EXPECT_EQ(summary(swim).last(), QStringLiteral("Pass Rate=1/2   (50%)"));
}

// The summary drops its money lines here, but the period fill keeps its four lines, with dashes
// for attendance and a zero amount for receipts.
TEST_F(ProgramStatisticsTest, AProgramWithoutClasses)
{
    EXPECT_EQ(summary(swim), (QStringList{"Total places (max enrolments possible)=0",
                                          "Total students enrolled=0", "Vacant (Available) spaces=0",
                                          "Number of Classes=0", "Class % Full=-", "Pass Rate=0/0"}));
    EXPECT_EQ(week(swim, 1, 10), (QStringList{"Attendance Rate=-", "Attendance Records Entered=-",
                                              "Catch-Ups This Week=0",
                                              "Total amount received (incl GST)=$0.00"}));
}

TEST_F(ProgramStatisticsTest, MoneyOfTheProgramsLedger)
{
    const qint32 a = enrol(classOf(swim, 10)), b = enrol(classOf(swim, 10));
    const qint32 elsewhere = enrol(classOf(addProgram(QStringLiteral("Other")), 10));
    // Charges of 600 + 400 make 1,000. The 250 received is 25.00% of that and the outstanding 750
    // is 75.00%. The discount is 50 plus 5 tax, shown as 55 and not taken off the outstanding
    // amount.
    ledger(a, "2026-02-02", "600", "0");
    ledger(b, "2026-02-02", "400", "0");
    ledger(a, "2026-02-09", "0", "250");
    ledger(b, "2026-02-09", "0", "0", "50", "5");
    ledger(elsewhere, "2026-02-09", "999", "999");
    const vb::Currency charged(1000), received(250);
    // Leaves out the opening bracket, which is already part of the expected line.
    const auto share = [](double part, double whole) {
        return QString::number(part / whole * 100.0, 'f', 2) + QStringLiteral("%)");
    };
    const QStringList rows = summary(swim);
    // Ledger rows add four money lines before the pass rate, making ten; the assertion stops the
    // test before the indexes below could run past a shorter list.
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.mid(5, 4),
              (QStringList{"Total amount charged (incl GST)=$1,000.00",
                           "Total amount received (incl GST)=$250.00 (" +
                               share(received.toDouble(), charged.toDouble()),
                           "Total discounts given (incl GST)=$55.00",
                           "Total amount outstanding (incl GST)=$750.00 (" +
                               share((charged - received).toDouble(), charged.toDouble())}));
    EXPECT_EQ(rows[9], QStringLiteral("Pass Rate=0/0"));

    // Only receipts: nothing charged to take a share of.
    const qint32 term2 = addProgram(QStringLiteral("Term 2"));
    // The ledger row is enough to bring the money lines in, but with nothing charged all four read
    // $0.00 and carry no percentage, the 80 received included.
    ledger(enrol(classOf(term2, 10)), "2026-02-09", "0", "80");
    const QStringList receipts = summary(term2);
    ASSERT_EQ(receipts.size(), 10);
    EXPECT_EQ(receipts.mid(5, 4), (QStringList{"Total amount charged (incl GST)=$0.00",
                                               "Total amount received (incl GST)=$0.00",
                                               "Total discounts given (incl GST)=$0.00",
                                               "Total amount outstanding (incl GST)=$0.00"}));
}

TEST_F(ProgramStatisticsTest, AttendanceOfASessionRange)
{
    const qint32 c = classOf(swim, 20);
    QList<qint32> bookings;
    for (int i = 0; i < 12; ++i)
        bookings << enrol(c);
    // A waiting booking must not raise the expected records above 12.
    enrol(c, QStringLiteral("Waiting"));
    // Session 5: 10 records, 8 attended, one without a mark; other sessions around it.
    for (int i = 0; i < 10; ++i)
        addAttend(bookings[i], 5, i < 8 ? QStringLiteral("Attended") : QStringLiteral("Absent"));
    // The record remains but has no mark: it still counts as entered (10 of 12) but not in the
    // rate, which is 8 of 9, or 88.89%.
    exec(QStringLiteral("UPDATE Attend SET Status = Null WHERE BKID = %1").arg(bookings[8]));
    addAttend(bookings[0], 4, QStringLiteral("Attended"));
    addAttend(bookings[0], 6, QStringLiteral("Absent"));
    const int records = 10, expected = 12, attended = 8, marked = 9;
    const auto share = [](int part, int whole) {
        return QString::number(100.0 * part / whole, 'f', 2) + QLatin1Char('%');
    };
    const QStringList rows = week(swim, 5, 5);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], "Attendance Rate=" + share(attended, marked) + " (" +
                           QString::number(attended) + " students)");
    EXPECT_EQ(rows[1], QStringLiteral("Attendance Records Entered=%1 of %2 enrolments (%3)")
                           .arg(records)
                           .arg(expected)
                           .arg(share(records, expected)));
    // Repeats the line as a fixed text, so that the wording and the two decimals do not rest on
    // the share helper alone.
    EXPECT_EQ(rows[1], QStringLiteral("Attendance Records Entered=10 of 12 enrolments (83.33%)"));

    // 17 of 20 marks attended over sessions 4 to 6.
    for (int i = 0; i < 8; ++i)
        addAttend(bookings[i], 6, i < 7 ? QStringLiteral("Attended") : QStringLiteral("Sick"));
    addAttend(bookings[1], 4, QStringLiteral("Attended"));
    EXPECT_EQ(week(swim, 4, 6)[0], QStringLiteral("Attendance Rate=85.00% (17 students)"));

    // No marks in the range: with students enrolled, and in a program without any.
    EXPECT_EQ(week(swim, 8, 9).mid(0, 2),
              (QStringList{"Attendance Rate=-",
                           "Attendance Records Entered=0 of 24 enrolments (0.00%)"}));
    const qint32 empty = addProgram(QStringLiteral("Empty"));
    classOf(empty, 10);
    EXPECT_EQ(week(empty, 8, 9).mid(0, 2),
              (QStringList{"Attendance Rate=-", "Attendance Records Entered=-"}));
}

TEST_F(ProgramStatisticsTest, CatchUpsAndReceiptsOfTheWeek)
{
    const qint32 c = classOf(swim, 20);
    const qint32 kim = addStudent(QStringLiteral("Kim"), QStringLiteral("Ray"));
    const qint32 lee = addStudent(QStringLiteral("Lee"), QStringLiteral("Ray"));
    // One student catching up in two sessions of the range counts once. The booking in session 8
    // lets the query for session 7 check that neighbours on both sides stay out.
    for (int session : {5, 6})
        exec(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, SessionNo) VALUES "
                            "(%1, %2, 'Catch Up', %3)")
                 .arg(kim)
                 .arg(c)
                 .arg(session));
    exec(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, SessionNo) VALUES "
                        "(%1, %2, 'Catch Up', 8)")
             .arg(lee)
             .arg(c));
    EXPECT_EQ(week(swim, 5, 6)[2], QStringLiteral("Catch-Ups This Week=1"));
    EXPECT_EQ(week(swim, 7, 7)[2], QStringLiteral("Catch-Ups This Week=0"));

    // Receipts on both end days count; those a day outside do not.
    const qint32 b = enrol(c);
    // Only the two middle rows fall in the period: 12.50 + 1,234.50 gives $1,247.00. The 500
    // charged on the first day is not a receipt and must not be added.
    ledger(b, "2026-02-28", "0", "1000");
    ledger(b, "2026-03-01", "500", "12.5");
    ledger(b, "2026-03-07", "0", "1234.5");
    ledger(b, "2026-03-08", "0", "1000");
    const vb::Currency inWeek = vb::Currency(12.5) + vb::Currency(1234.5);
    EXPECT_EQ(week(swim, 5, 5)[3],
              "Total amount received (incl GST)=$" +
                  QLocale(QLocale::English).toString(inWeek.toDouble(), 'f', 2));
    // The sessions are the same as above, but the later dates contain no receipts.
    EXPECT_EQ(week(swim, 5, 5, QDate(2026, 3, 9), QDate(2026, 3, 15))[3],
              QStringLiteral("Total amount received (incl GST)=$0.00"));
}

// 40 students in 1,000 sessions give 40,000 records, attended marks and expected enrolments, more
// than a signed 16-bit integer can hold.
TEST_F(ProgramStatisticsTest, CountsBeyondSixteenBits)
{
    const qint32 c = classOf(swim, 20);
    const int students = 40, sessions = 1000, records = students * sessions;
    ASSERT_GT(records, 32767);
    for (int i = 0; i < students; ++i)
        enrol(c);
    // Pairs every booking with the sessions 1 to 1000 in a single statement, which spares 40,000
    // separate inserts.
    runSqlite(QByteArrayLiteral(
        "WITH RECURSIVE n(s) AS (SELECT 1 UNION ALL SELECT s + 1 FROM n WHERE s < 1000) "
        "INSERT INTO Attend (BKID, Session, StudentID, Status) SELECT BookingID, s, StudentID, "
        "'Attended' FROM Bookings, n"));
    const QStringList rows = week(swim, 1, sessions);
    EXPECT_EQ(rows[0], QStringLiteral("Attendance Rate=100.00% (%1 students)").arg(records));
    EXPECT_EQ(rows[1], QStringLiteral("Attendance Records Entered=%1 of %1 enrolments (100.00%)")
                           .arg(records));
}

TEST_F(ProgramStatisticsTest, FinishedGridIsRightAlignedWithTheFirstLineSelected)
{
    // A ledger row brings the money lines in, so the summary has its full ten lines to check.
    ledger(enrol(classOf(swim, 10)), "2026-03-02", "100", "50");
    for (int pass = 0; pass < 2; ++pass) {
        // Moves the current cell away from the start before each fill, so finding it at row 0,
        // column 0 afterwards proves that the fill put it back.
        grid.setGridRow(3);
        grid.setGridCol(1);
        if (pass == 0)
            imodStatistics::FillProgramStats(swim, &grid);
        else
            imodStatistics::FillProgramPeriodStats(swim, 1, 10, QDate(2026, 3, 1),
                                                   QDate(2026, 3, 7), &grid);
        ASSERT_EQ(grid.rows(), pass == 0 ? 10 : 4);
        for (int r = 0; r < grid.rows(); ++r)
            EXPECT_EQ(grid.cellAlignment(r, 1), ui::flexAlignRightCenter) << pass << r;
        EXPECT_EQ(grid.gridRow(), 0);
        EXPECT_EQ(grid.gridCol(), 0);
        // The selection runs from column 0 to column 1 of row 0, covering the whole first line.
        EXPECT_EQ(grid.rowSel(), 0);
        EXPECT_EQ(grid.colSel(), 1);
    }
    // Checked after both fills, so neither may leave the wait cursor showing.
    EXPECT_FALSE(ui::Hourglass::isShown());
}
