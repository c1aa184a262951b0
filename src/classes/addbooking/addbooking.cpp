/*
 * Turns the text typed for a session into a refusal, a usable number or a date preview, and
 * gathers what a pre-enrolment row displays. The functions keep no state and show nothing
 * themselves: each looks up what it needs by key and hands back text or a number for the window to
 * use.
 */
#include "addbooking.h"

#include "assessments/imodassessments.h"
#include "core/daypatterns.h"
#include "core/numbertext.h"
#include "enrolments/imodenrolments.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <cmath>

namespace addbooking {

std::optional<SessionRefusal> CheckCatchUpSession(const QString &text, qint32 programId,
                                                  qint32 *session)
{
    // A number too large for a session count ("1e400") is no session number either.
    const std::optional<qint32> typed = core::ReadWholeNumber(text);
    if (!typed)
        return SessionRefusal{
            QStringLiteral("You have not entered a session number or the session you entered was "
                           "invalid. Please check the session and try again."),
            QStringLiteral("Oops!")};
    const qint32 n = *typed;
    // With 12 sessions in the program, 13 is refused here; 0 and -1 pass this test and are caught
    // by the next one. The session is handed over only after both.
    if (imodPrograms::GetProgramNumSessions(programId) < n)
        return SessionRefusal{QStringLiteral("There are less than ") + QString::number(n) +
                                  QStringLiteral(" sessions in this program. Please check the "
                                                 "number you entered and try again."),
                              QStringLiteral("Number Too Big")};
    // A session below 1 names no session of the class.
    if (n <= 0)
        return SessionRefusal{QStringLiteral("The session number you entered is invalid."),
                              QStringLiteral("Oops!")};
    if (session)
        *session = n;
    return std::nullopt;
}

QString SessionDatePreview(const QString &text, qint32 classId, qint32 programId)
{
    // Separates the two failures: text that is no number leaves the preview blank, while a number
    // out of range goes on and is called invalid.
    if (!core::ReadRealNumber(text))
        return {};
    // The product is formed in 64 bits so that it cannot overflow. With 12 sessions and 2 run days
    // the limit is 24: 24 gets a date, 25 does not.
    const qint64 highest = qint64(imodPrograms::GetProgramNumSessions(programId)) *
                           imodGlobalSubs::CountRunDays(imodClasses::GetClassDay(classId));
    // A number beyond 32 bits is no session either.
    const qint32 n = core::ReadWholeNumber(text).value_or(0);
    if (n < 1 || n > highest)
        return QStringLiteral("Invalid Session");
    const QDateTime date = imodEnrolments::GetSessionDate(classId, n);
    return QStringLiteral("Date: ") +
           vb::Format(QVariant(date), QStringLiteral("Short Date"));
}

QStringList PreEnrolRowCells(qint32 studentId, const QString &preferences)
{
    // Looked up once, so the date, level and result all come from the same assessment. The order
    // of the list is the order of the grid's columns.
    const qint32 assessment = imodAssessments::GetLastAssessmentID(0, studentId);
    return {QString::number(studentId),
            imodStudents::GetStudentName(studentId),
            preferences,
            imodAssessments::GetAssessmentDate(assessment),
            imodAssessments::GetAssessmentLevelName(assessment),
            imodAssessments::GetAssessmentResult(assessment)};
}

} // namespace addbooking
