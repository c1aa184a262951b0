#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The rules of the add-booking window, without a window: the check of a catch-up's
// session number, the session-date preview and the cells of a pre-enrolment row.
namespace addbooking {

// Why a catch-up's session text cannot be booked: the message and its title.
struct SessionRefusal
{
    QString text;
    QString title;
};
// Checks the session text of a catch-up against the program's sessions: not a
// number (or empty), above the program's sessions, 0, or below 0. Gives the
// refusal, or nothing with the session (the text rounded to a whole number) in
// *session. A number beyond 32 bits raises Overflow.
std::optional<SessionRefusal> CheckCatchUpSession(const QString &text, qint32 programId,
                                                  qint32 *session);

// The preview of a session's date: "" for text that is not a number, "Date: "
// and the date for a session from 1 to the program's sessions times the class's
// run days, otherwise "Invalid Session". Failures reach the caller.
QString SessionDatePreview(const QString &text, qint32 classId, qint32 programId);

// Columns 1 to 6 of a pre-enrolment row: the StudentID, the student's name, the
// preferences as typed, and the date, level and result of the student's last
// finished assessment ("-" each when there is none).
QStringList PreEnrolRowCells(qint32 studentId, const QString &preferences);

} // namespace addbooking
