/*
 * Works out places, students, pass rates, attendance and money by joining SQL text and running it,
 * then shows the figures as label and value rows in a grid. The helpers at the top run the
 * statements, format the results and append rows. The Fill functions empty the grid first and add
 * rows from top to bottom, so the order of the calls is the order on screen. Nothing is kept
 * between calls: every figure is read again from the database. Several statements are built from
 * fragments that leave a bracket open for the next fragment to close, so they have to be changed
 * together.
 */
#include "imodstatistics.h"

#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"

#include <algorithm>
#include <cmath>

namespace imodStatistics {

namespace {

// Opens the statement itself and takes the count from the recordset, where statCount lets the
// database count. The text is not wrapped in another statement, so it may keep its closing
// semicolon.
qint32 statRowCount(const QString &sql)
{
    auto rs = irecObjectCode::OpenRecordset(sql);
    const qint64 rows = rs->recordCount();
    rs->close();
    return qint32(rows);
}

// The first column of the first row as a whole number; 0 without a row or when it
// is empty.
qint32 statFirstNumber(const QString &sql)
{
    auto rs = irecObjectCode::OpenRecordset(sql);
    qint32 result = 0;
    if (!rs->eof()) {
        // Read by position, so that an expression such as Count(*) needs no column name.
        const QVariant v = rs->value(0);
        // A Sum without GROUP BY gives one row even when nothing matches, and that row holds Null.
        // The test for a row does not catch this case, so the value is tested too before it is
        // converted.
        if (!v.isNull() && vb::IsNumeric(v))
            result = vb::CLng(v);
    }
    rs->close();
    return result;
}

// Used for session numbers as well as ids. The parameter is a qint32, so only a whole number can
// be joined into a statement this way.
QString statId(qint32 id)
{
    return Global::SqlNumber(id);
}

// The statement stops inside the InstructorLink sub-query with its bracket still open. The tail
// must therefore begin with the closing bracket; after it may come a further condition, as in
// GetProgramPassRate, or just the semicolon, as in GetOverallPassRate.
qint32 statAssessments(qint32 instructorId, int passLevel, const QString &tail)
{
    return statRowCount(QStringLiteral("SELECT AssessmentID FROM Assessments WHERE PassLevel = ") +
                        QString::number(passLevel) +
                        QStringLiteral(" AND ClassID IN (SELECT ClassID FROM InstructorLink "
                                       "WHERE InstructorID = ") +
                        statId(instructorId) + tail);
}

// Divides by the sum, so callers must first rule out that both counts are 0. The percent sign is
// left to them. With 7 passes and 2 fails, 7 / 9 * 100 is 77.8 and the text is "78".
QString statPercent(qint32 passes, qint32 fails)
{
    return vb::Format(double(passes) / double(passes + fails) * 100.0, QStringLiteral("##0;-##0"));
}

void statAddRow(ui::FlexGrid *grid, const QString &label, const QString &value)
{
    // The old row count is the index of the new row, so it is taken before the grid grows. After
    // setRows(0) the first call writes row 0; there is no heading row.
    const int row = grid->rows();
    grid->setRows(row + 1);
    grid->setTextMatrix(row, 0, label);
    grid->setTextMatrix(row, 1, value);
}

// The number of rows a statement gives, counted by the database.
qint32 statCount(QString sql)
{
    // The statement becomes a sub-query in brackets, where a closing semicolon would end the SQL
    // too early. Only semicolons at the very end are found, so a statement passed in must not have
    // a space after its last one.
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    return statFirstNumber(QStringLiteral("SELECT Count(*) FROM (") + sql + QStringLiteral(");"));
}

// The part after the semicolon is for negative amounts and puts the minus before the dollar sign:
// 1234.5 gives "$1,234.50" and -5 gives "-$5.00".
const QString MoneyFormat = QStringLiteral("$#,###,##0.00;-$#,###,##0.00");
// Holds no percent sign: the value is already multiplied by 100 and callers add the sign
// themselves.
const QString MoneyPercentFormat = QStringLiteral("##0.00;-##0.00");

QString statMoney(const vb::Currency &amount)
{
    return vb::Format(QVariant::fromValue(amount), MoneyFormat);
}

// A part of a whole as a percentage with two decimals.
QString statShare(double part, double whole)
{
    // The whole must not be 0; each caller tests that first. A part of 45 in a whole of 60 gives
    // "75.00".
    return vb::Format(part / whole * 100.0, MoneyPercentFormat);
}

// A Sum is Null when every value it covers is Null. That counts as a zero amount here, so the
// results can be added and subtracted without further tests.
vb::Currency statSum(jet::Recordset &rs, const QString &field)
{
    const QVariant v = rs.value(field);
    return v.isNull() ? vb::Currency() : vb::CCur(v);
}

// The students enrolled in the program: a "Confirmed" or "Tentative" booking in
// one of its classes; each once.
QString enrolledStatement(const QString &program)
{
    // Bookings are only looked up inside the IN list and not joined to Students. A student with
    // three matching bookings is therefore still one row, and counting the rows counts people.
    return QStringLiteral("SELECT Students.StudentID, Students.[First Name], Students.[Last Name] "
                          "FROM Students WHERE Students.StudentID In (SELECT [Bookings].[StudentID] "
                          "FROM Bookings INNER JOIN Classes ON [Bookings].[ClassID]=[Classes].[ClassID] "
                          "WHERE ((Classes.ProgramID=") +
           program +
           QStringLiteral(")) AND ((Bookings.Status='Confirmed') OR (Bookings.Status='Tentative')));");
}

// The sums of the program's ledger rows, with an optional condition on the rows.
QString moneyStatement(const QString &program, const QString &where)
{
    // The condition lands directly before GROUP BY, so it must be empty or a whole WHERE clause
    // ending in a space. It limits the ledger rows before they are summed, while HAVING picks the
    // program afterwards. The result is one row, or no row at all when no ledger row matches.
    return QStringLiteral("SELECT Sum(Payments.ChargeAmount) AS SumOfChargeAmount, "
                          "Sum(Payments.ChargeGST) AS SumOfChargeGST, Sum(Payments.Amount) AS "
                          "SumOfAmount, Sum(Payments.DiscountAmount) AS SumOfDiscountAmount, "
                          "Sum(Payments.DiscountGST) AS SumOfDiscountGST FROM Classes INNER JOIN "
                          "(Payments INNER JOIN Bookings ON Payments.BookingID = Bookings.BookingID) "
                          "ON Classes.ClassID = Bookings.ClassID ") +
           where + QStringLiteral("GROUP BY Classes.ProgramID HAVING (((Classes.ProgramID)=") +
           program + QStringLiteral("));");
}

// Right-aligns the value column and selects the first row across both columns.
void statFinish(ui::FlexGrid *grid)
{
    grid->setGridCol(1);
    for (int row = 0; row < grid->rows(); ++row) {
        grid->setGridRow(row);
        grid->setCellAlignment(row, 1, ui::flexAlignRightCenter);
    }
    // The loop leaves the current cell in the last row. It goes back to the first cell before the
    // selection is widened to the second column.
    grid->setGridRow(0);
    grid->setGridCol(0);
    grid->setColSel(1);
}

} // namespace

qint32 CountStudentsTaught(qint32 instructorId, qint32 programId)
{
    // Program 0 needs a statement of its own without the program condition, since comparing
    // ProgramID with 0 would look for a program of that number.
    if (programId == 0)
        return statRowCount(
            QStringLiteral("SELECT Students.StudentID, Students.[First Name], Students.[Last Name] "
                           "FROM Students WHERE Students.StudentID In (SELECT [Bookings].[StudentID] "
                           "FROM Bookings INNER JOIN Classes ON [Bookings].[ClassID]=[Classes].[ClassID] "
                           "WHERE Classes.ClassID IN (SELECT ClassID FROM InstructorLink WHERE "
                           "InstructorID=") +
            statId(instructorId) +
            QStringLiteral(") AND ((Bookings.Status='Confirmed') OR "
                           "(Bookings.Status='Tentative')));"));
    // Both conditions are on the same Classes row: the booked class must be one of the
    // instructor's and also belong to the program. A booking with this instructor in another
    // program does not count.
    return statRowCount(
        QStringLiteral("SELECT Students.StudentID, Students.[First Name], Students.[Last Name] FROM "
                       "Students WHERE Students.StudentID In (SELECT [Bookings].[StudentID] FROM "
                       "Bookings INNER JOIN Classes ON [Bookings].[ClassID]=[Classes].[ClassID] "
                       "WHERE ((Classes.ClassID IN (SELECT ClassID FROM InstructorLink WHERE "
                       "InstructorID = ") +
        statId(instructorId) + QStringLiteral(")) AND (Classes.ProgramID=") + statId(programId) +
        QStringLiteral(")) AND ((Bookings.Status='Confirmed') OR (Bookings.Status='Tentative')));"));
}

// The classes are found through IN and not through a join, so a class adds its Max once however
// many links it has to the instructor.
qint32 CountPlacesTaught(qint32 instructorId, qint32 programId)
{
    QString sql = QStringLiteral("SELECT Sum(Classes.Max) AS SumOfMax FROM Classes WHERE "
                                 "Classes.ClassID IN (SELECT ClassID FROM InstructorLink WHERE "
                                 "InstructorID = ") +
                  statId(instructorId);
    // Either ending closes the bracket left open above. Without classes the first form gives a
    // single Null and the grouped form gives no row; statFirstNumber turns both into 0.
    if (programId == 0)
        sql += QStringLiteral(");");
    else
        sql += QStringLiteral(") GROUP BY Classes.ProgramID HAVING (((Classes.ProgramID)=") +
               statId(programId) + QStringLiteral("));");
    return statFirstNumber(sql);
}

// Nothing caps the result, so over-full classes give more than 100: 30 students for 20 places is
// 150. As for exact halves, 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives 38.
qint32 GetPercentFull(qint32 instructorId, qint32 programId)
{
    const qint32 students = CountStudentsTaught(instructorId, programId);
    const qint32 places = CountPlacesTaught(instructorId, programId);
    // Places of 0 would otherwise be a division by zero.
    if (students == 0 || places == 0)
        return 0;
    // nearbyint rounds an exact half to the even neighbour.
    return qint32(std::nearbyint(double(students) / double(places) * 100.0));
}

QString PassRateText(qint32 passes, qint32 fails)
{
    const qint32 total = passes + fails;
    // Returns before statPercent, which would divide by this total.
    if (total == 0)
        return QStringLiteral("0/0");
    // The second number is everyone assessed, not the fails: 7 passes and 2 fails read "7/9
    // (78%)".
    return QString::number(passes) + QLatin1Char('/') + QString::number(total) +
           QStringLiteral("   (") + statPercent(passes, fails) + QStringLiteral("%)");
}

QString GetProgramPassRate(qint32 programId, qint32 instructorId)
{
    // The first bracket closes the InstructorLink sub-query that statAssessments leaves open; the
    // rest narrows the assessments to classes of the program as well.
    const QString tail = QStringLiteral(") AND ClassID IN (SELECT ClassID FROM Classes WHERE "
                                        "(ProgramID=") +
                         statId(programId) + QStringLiteral("));");
    // Assessments are counted, not students, so a student assessed twice counts twice.
    const qint32 fails = statAssessments(instructorId, 0, tail);
    const qint32 passes = statAssessments(instructorId, 1, tail);
    return PassRateText(passes, fails);
}

QString GetOverallPassRate(qint32 instructorId, bool shortForm)
{
    const QString tail = QStringLiteral(");");
    const qint32 fails = statAssessments(instructorId, 0, tail);
    const qint32 passes = statAssessments(instructorId, 1, tail);
    // The long form deals with zero assessments in PassRateText; the short form has to test for
    // them itself before it divides.
    if (!shortForm)
        return PassRateText(passes, fails);
    if (passes + fails == 0)
        return QStringLiteral("N/A");
    return statPercent(passes, fails) + QLatin1Char('%');
}

void FillInstructorStats(qint32 programId, qint32 instructorId, ui::FlexGrid *grid)
{
    const QString instructor = statId(instructorId);
    const QString program = statId(programId);
    grid->setRows(0);
    const qint32 places = statFirstNumber(
        // An inner join gives the rows of the outer one here (the program test drops
        // the links without a class) and lets the engine start from the instructor.
        QStringLiteral("SELECT Sum(Classes.Max) AS SumOfMax FROM Classes INNER JOIN "
                       "InstructorLink ON Classes.ClassID = InstructorLink.ClassID WHERE "
                       "InstructorLink.InstructorID = ") +
        instructor + QStringLiteral(" AND Classes.ProgramID=") + program + QLatin1Char(';'));
    statAddRow(grid, QStringLiteral("Total places (max enrolments possible)"),
               QString::number(places));
    // Has the same conditions as CountStudentsTaught with a program given, so a change to which
    // bookings count belongs in both.
    const qint32 students = statRowCount(
        QStringLiteral("SELECT Students.StudentID, Students.[First Name], Students.[Last Name] FROM "
                       "Students WHERE Students.StudentID In (SELECT [Bookings].[StudentID] FROM "
                       "Bookings INNER JOIN Classes ON [Bookings].[ClassID]=[Classes].[ClassID] "
                       "WHERE ((Classes.ClassID IN (SELECT InstructorLink.ClassID FROM "
                       "InstructorLink WHERE InstructorLink.InstructorID = ") +
        instructor + QStringLiteral(")) AND (Classes.ProgramID=") + program +
        QStringLiteral(")) AND ((Bookings.Status='Confirmed') OR (Bookings.Status='Tentative')));"));
    statAddRow(grid, QStringLiteral("Total students taught"), QString::number(students));
    // The label tells the direction, so the number is shown without a sign: 20 places and 23
    // students read as 3 over capacity, and equal numbers as 0 vacant. The subtraction is done in
    // 64 bits so that it cannot overflow.
    statAddRow(grid,
               places < students ? QStringLiteral("Number of spots over-capacity (over-full)")
                                 : QStringLiteral("Vacant (Available) spaces"),
               QString::number(std::abs(qint64(places) - students)));
    const qint32 classes = statRowCount(
        QStringLiteral("SELECT ClassID From Classes WHERE Classes.ClassID IN (SELECT "
                       "InstructorLink.ClassID FROM InstructorLink WHERE "
                       "InstructorLink.InstructorID = ") +
        instructor + QStringLiteral(") AND Classes.ProgramID=") + program + QLatin1Char(';'));
    statAddRow(grid, QStringLiteral("Number of Classes"), QString::number(classes));
    // The percent sign in this format multiplies by 100 itself, so the plain ratio is passed,
    // unlike in statPercent: 18 of 20 is 0.9 and reads "90%".
    statAddRow(grid, QStringLiteral("Class % Full"),
               places != 0 ? vb::Format(double(students) / double(places), QStringLiteral("##0%"))
                           : QStringLiteral("-"));
    statAddRow(grid, QStringLiteral("Pass Rate"), GetProgramPassRate(programId, instructorId));
}

void FillInstructorStats(qint32 programId, const QString &instructorId, ui::FlexGrid *grid)
{
    // The text is converted before the other overload starts, so text that is not a number raises
    // its error while the grid still has its old rows.
    FillInstructorStats(programId, vb::CLng(instructorId), grid);
}

void FillProgramStats(qint32 programId, ui::FlexGrid *grid)
{
    const QString program = statId(programId);
    grid->setRows(0);
    // The grouped statement gives no row for a program without classes, and a Null sum when no
    // class has a Max. Both leave the places at 0.
    const qint32 places = [&] {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT Classes.ProgramID, Sum(Classes.Max) AS SumOfMax From Classes "
                           "WHERE Classes.ProgramID=") +
            program + QStringLiteral(" GROUP BY Classes.ProgramID;"));
        qint32 sum = 0;
        if (!rs->eof()) {
            const QVariant v = rs->value(QStringLiteral("SumOfMax"));
            if (!v.isNull())
                sum = vb::CLng(v);
        }
        rs->close();
        return sum;
    }();
    statAddRow(grid, QStringLiteral("Total places (max enrolments possible)"),
               QString::number(places));
    const qint32 enrolled = statCount(enrolledStatement(program));
    statAddRow(grid, QStringLiteral("Total students enrolled"), QString::number(enrolled));
    statAddRow(grid,
               places < enrolled ? QStringLiteral("Number of spots over-capacity (over-full)")
                                 : QStringLiteral("Vacant (Available) spaces"),
               QString::number(std::abs(qint64(places) - enrolled)));
    statAddRow(grid, QStringLiteral("Number of Classes"),
               QString::number(statCount(QStringLiteral("SELECT ClassID From Classes WHERE "
                                                        "Classes.ProgramID=") +
                                         program + QLatin1Char(';'))));
    statAddRow(grid, QStringLiteral("Class % Full"),
               places != 0 ? vb::Format(double(enrolled) / double(places), QStringLiteral("##0%"))
                           : QStringLiteral("-"));

    {
        auto rs = irecObjectCode::OpenRecordset(moneyStatement(program, QString()));
        // Without ledger rows the grouped statement has no row and the four money lines are left
        // out. The pass rate then follows "Class % Full" directly, so its row number is not fixed.
        if (!rs->eof()) {
            const vb::Currency charged = statSum(*rs, QStringLiteral("SumOfChargeAmount"));
            const vb::Currency received = statSum(*rs, QStringLiteral("SumOfAmount"));
            // Discounts are stored as an amount and its GST in separate columns; the line shows
            // them including GST, so both are added.
            const vb::Currency discounts = statSum(*rs, QStringLiteral("SumOfDiscountAmount")) +
                                           statSum(*rs, QStringLiteral("SumOfDiscountGST"));
            // Guards the division in both percentages below. With 400 charged and 300 received the
            // lines read "$300.00 (75.00%)" and "$100.00 (25.00%)".
            const bool anyCharged = charged != vb::Currency();
            const vb::Currency outstanding = charged - received;
            statAddRow(grid, QStringLiteral("Total amount charged (incl GST)"), statMoney(charged));
            statAddRow(grid, QStringLiteral("Total amount received (incl GST)"),
                       anyCharged ? statMoney(received) + QStringLiteral(" (") +
                                        statShare(received.toDouble(), charged.toDouble()) +
                                        QStringLiteral("%)")
                                  : statMoney(vb::Currency()));
            statAddRow(grid, QStringLiteral("Total discounts given (incl GST)"),
                       statMoney(discounts));
            statAddRow(grid, QStringLiteral("Total amount outstanding (incl GST)"),
                       anyCharged ? statMoney(outstanding) + QStringLiteral(" (") +
                                        statShare(outstanding.toDouble(), charged.toDouble()) +
                                        QStringLiteral("%)")
                                  : statMoney(vb::Currency()));
        }
        rs->close();
    }

    // Starts with AND and not with a closing bracket, because the statements below have no open
    // sub-query, unlike those of statAssessments.
    const QString tail = QStringLiteral(" AND ClassID IN (SELECT ClassID FROM Classes WHERE "
                                        "(ProgramID=") +
                         program + QStringLiteral("));");
    const qint32 fails = statCount(
        QStringLiteral("SELECT AssessmentID FROM Assessments WHERE PassLevel = 0") + tail);
    const qint32 passes = statCount(
        QStringLiteral("SELECT AssessmentID FROM Assessments WHERE PassLevel = 1") + tail);
    statAddRow(grid, QStringLiteral("Pass Rate"), PassRateText(passes, fails));
    // Comes after the last row is added, since it aligns only the rows that exist by then.
    statFinish(grid);
}

void FillProgramPeriodStats(qint32 programId, qint32 firstSession, qint32 lastSession,
                            const QDate &firstDay, const QDate &lastDay, ui::FlexGrid *grid)
{
    // Lives until the function is left, whether by returning or by an error from the database.
    ui::Hourglass hourglass;
    const QString program = statId(programId);
    grid->setRows(0);
    const qint64 enrolled = statCount(enrolledStatement(program));
    // The status condition is placed between two others, so it must be empty or begin with AND and
    // end with a space.
    const auto attendance = [&](const QString &status) {
        return statCount(
            QStringLiteral("SELECT Attend.AttendanceID, Attend.[Status] FROM Bookings, Classes, "
                           "Attend WHERE Bookings.ClassID = Classes.ClassID AND "
                           "Bookings.BookingID = Attend.BKID AND ((Attend.[Session] >= ") +
            statId(firstSession) + QStringLiteral(") AND (Attend.[Session] <= ") +
            statId(lastSession) + QStringLiteral(")) ") + status +
            QStringLiteral("AND (Classes.ProgramID=") + program + QStringLiteral(");"));
    };
    const qint64 records = attendance(QString());
    const qint64 attended = attendance(QStringLiteral("AND (Attend.[Status] = 'Attended') "));
    // In SQL a Null status is neither equal nor unequal to 'Attended'. Such a record counts in the
    // records entered but in neither part of the attendance rate, which is why the rate divides by
    // these two counts and not by all records.
    const qint64 other = attendance(QStringLiteral("AND (Attend.[Status] <> 'Attended') "));

    statAddRow(grid, QStringLiteral("Attendance Rate"),
               attended + other != 0
                   ? statShare(double(attended), double(attended + other)) +
                         QStringLiteral("% (") + QString::number(attended) +
                         QStringLiteral(" students)")
                   : QStringLiteral("-"));
    // A last session before the first: no session is expected.
    const qint64 expected = std::max<qint64>(qint64(lastSession) - firstSession + 1, 0) * enrolled;
    // For sessions 3 to 4 and 30 students enrolled, (4 - 3 + 1) * 30 makes 60 expected; 45 records
    // then read "45 of 60 enrolments (75.00%)".
    statAddRow(grid, QStringLiteral("Attendance Records Entered"),
               expected != 0 ? QString::number(records) + QStringLiteral(" of ") +
                                   QString::number(expected) + QStringLiteral(" enrolments (") +
                                   statShare(double(records), double(expected)) +
                                   QStringLiteral("%)")
                             : QStringLiteral("-"));
    // Looks at the session number on the booking itself, not at attendance records. A 'Catch Up'
    // booking is not one of the statuses that enrolledStatement accepts, so it does not raise the
    // number enrolled.
    const qint32 catchUps = statCount(
        QStringLiteral("SELECT Students.StudentID, Students.[First Name], Students.[Last Name] "
                       "FROM Students WHERE Students.StudentID IN (SELECT [Bookings].[StudentID] "
                       "FROM Bookings INNER JOIN Classes ON [Bookings].[ClassID]=[Classes].[ClassID] "
                       "WHERE (Classes.ProgramID=") +
        program + QStringLiteral(") AND (Bookings.[SessionNo] >= ") + statId(firstSession) +
        QStringLiteral(") AND (Bookings.[SessionNo] <= ") + statId(lastSession) +
        QStringLiteral(") AND (Bookings.Status='Catch Up'));"));
    statAddRow(grid, QStringLiteral("Catch-Ups This Week"), QString::number(catchUps));
    {
        auto rs = irecObjectCode::OpenRecordset(moneyStatement(
            program, QStringLiteral("WHERE ((Payments.[Date] >= ") + Global::SqlDate(firstDay) +
                         QStringLiteral(") AND (Payments.[Date] <= ") + Global::SqlDate(lastDay) +
                         QStringLiteral(")) ")));
        // No ledger row in these days means no row here. The amount is then zero and the line is
        // still shown, unlike the money lines of FillProgramStats.
        const vb::Currency received =
            rs->eof() ? vb::Currency() : statSum(*rs, QStringLiteral("SumOfAmount"));
        rs->close();
        statAddRow(grid, QStringLiteral("Total amount received (incl GST)"), statMoney(received));
    }
    statFinish(grid);
}

} // namespace imodStatistics
