/*
 * Writes, reads and deletes single assessments through recordsets whose columns are addressed by
 * position. A save runs in a fixed order: the typed dates are checked before the transaction
 * opens, the three keys are looked up inside it, then the assessment row is written, and its new
 * key links the criteria rows that follow. Loading takes the same column positions back, so the
 * two functions must change together when the table's columns do.
 */
#include "studentassessments.h"

#include "assessments/fieldvalues.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "students/imodstudents.h"

namespace imodAssessments {

namespace {

using detail::number;
using detail::text;

using Rs = std::unique_ptr<jet::Recordset>;

} // namespace

QList<Employee> SingleAssessmentEmployees()
{
    Rs rs = irecObjectCode::OpenRecordset(QStringLiteral(
        "SELECT Instructors.InstructorID, Students.[First Name], Students.[Last Name] FROM "
        "Students INNER JOIN Instructors ON Students.StudentID = Instructors.StudentID WHERE "
        "Employee = 'Y';"));
    QList<Employee> out;
    for (; !rs->eof(); rs->moveNext())
        out.append(
            {number(rs->value(0)), text(rs->value(1)) + QLatin1Char(' ') + text(rs->value(2))});
    return out;
}

std::optional<QDate> TypedDate(const QString &typed)
{
    const QDate date = imodStudents::ReadDateText(typed);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

SingleSaveResult SaveSingleAssessment(const SingleAssessment &assessment,
                                      const QList<Criterion> &criteria, qint32 *assessmentId)
{
    const std::optional<QDate> date = TypedDate(assessment.date);
    // Blank text is let through as "no date", while text such as "abc" that yields no date stops
    // the save here, before the database is touched.
    if (!assessment.date.isEmpty() && !date)
        return SingleSaveResult::BadDate;
    const std::optional<QDate> expires = TypedDate(assessment.expires);
    if (!assessment.expires.isEmpty() && !expires)
        return SingleSaveResult::BadExpiry;

    // PassLevelFor takes the bare flags, so they are gathered from the criteria first.
    QList<bool> attained;
    for (const Criterion &c : criteria)
        attained << c.attained;

    Global::DbTransaction transaction;
    // True when the query finds a row. The key goes in as a qint32, so only digits and a sign can
    // enter the SQL. Each early return below leaves before the first write and without a commit.
    const auto there = [](const char *sql, qint32 key) {
        Rs row = irecObjectCode::OpenRecordset(QString::fromLatin1(sql).arg(key));
        return !row->eof();
    };
    if (!there("SELECT StudentID FROM Students WHERE StudentID = %1;", assessment.studentId))
        return SingleSaveResult::StudentGone;
    if (!there("SELECT LevelID FROM Levels WHERE LevelID = %1;", assessment.levelId))
        return SingleSaveResult::LevelGone;
    if (!there("SELECT InstructorID FROM Instructors WHERE InstructorID = %1;",
               assessment.instructorId))
        return SingleSaveResult::EmployeeGone;
    // Opened for its columns, not to find an assessment: the row comes from addNew.
    Rs rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Assessments.* FROM Assessments WHERE AssessmentID=0;"));
    // The numbers are positions in SELECT *, so they depend on the order of the table's columns.
    rs->addNew();
    rs->setValue(1, assessment.studentId);
    if (date)
        rs->setValue(2, QDateTime(*date, QTime(0, 0)));
    rs->setValue(3, assessment.instructorId);
    rs->setValue(4, assessment.levelId);
    // Without notes the column is not assigned at all, rather than being given an empty string;
    // the two dates are treated the same way.
    if (!assessment.notes.isEmpty())
        rs->setValue(5, assessment.notes);
    if (expires)
        rs->setValue(6, QDateTime(*expires, QTime(0, 0)));
    rs->setValue(8, PassLevelFor(attained));
    rs->setValue(9, int(Finalised));
    rs->update();
    // Read only after update, once the row is stored; the criteria rows below need this key in
    // their column 1.
    const qint32 id = number(rs->value(0));

    Rs crit = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT AssessCrit.* FROM AssessCrit WHERE AssessCritID=0;"));
    for (const Criterion &c : criteria) {
        crit->addNew();
        crit->setValue(1, id);
        crit->setValue(2, c.text);
        crit->setValue(3, c.attained ? 1 : 0);
        crit->update();
    }
    // One commit covers the assessment and its criteria, so neither is kept without the other. The
    // caller's variable is set afterwards and stays as it was if anything before this raises.
    transaction.commit();
    if (assessmentId)
        *assessmentId = id;
    return SingleSaveResult::Saved;
}

std::optional<PastAssessment> LoadPastAssessment(qint32 assessmentId)
{
    Rs rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Assessments.* FROM Assessments WHERE AssessmentID = ") +
        Global::SqlNumber(assessmentId) + QStringLiteral(";"));
    if (rs->eof())
        return std::nullopt;
    PastAssessment past;
    past.assessmentId = number(rs->value(0));
    past.studentId = number(rs->value(1));
    past.date = text(rs->value(2));
    past.instructorId = number(rs->value(3));
    past.levelId = number(rs->value(4));
    past.notes = text(rs->value(5));
    past.expires = text(rs->value(6));
    // Kept as the raw QVariant, unlike its neighbours, so a Null is not turned into a number.
    past.passLevel = rs->value(8);
    past.processed = number(rs->value(9));
    past.criteria = SheetCriteria(assessmentId);
    return past;
}

bool DeleteAssessment(qint32 assessmentId)
{
    // The engine's row count becomes the answer: 1 row deleted gives true, 0 gives false.
    return Global::DbConnection().execute(
               Global::AdaptSql(QStringLiteral("DELETE * FROM Assessments WHERE AssessmentID = ") +
                                Global::SqlNumber(assessmentId) + QStringLiteral(";"))) > 0;
}

} // namespace imodAssessments
