// Attendance of every lesson held so far, and the assessments of each term with their
// criteria.
#include "generator.h"
#include "platform/jet/connection.h"

#include <QHash>

namespace SampleData::detail {

// Walks the bookings once, writing for each its attendance rows and then, when it is confirmed,
// its assessments with their criteria. Bookings, classes, terms and levels must be filled
// beforehand, since they are only looked up here. The three counters run on across all bookings,
// so the ids start at 1 and stay unique within their tables.
void Generator::attendanceAndAssessments()
{
    const QDate today = options.today;
    // Turns a ClassID into a position in classes. A booking's class must be among them: value()
    // gives 0, the first class, for an id not found.
    QHash<int, int> classIndex;
    for (int i = 0; i < int(classes.size()); ++i)
        classIndex.insert(classes[size_t(i)].classId, i);

    TableWriter attend(db, QStringLiteral("Attend"),
                       {"AttendanceID", "BKID", "Session", "StudentID", "Status"});
    TableWriter assessments(db, QStringLiteral("Assessments"),
                            {"AssessmentID", "StudentID", "Date", "InstructorID", "LevelID",
                             "Notes", "RenewalDate", "RenewalNoticeSent", "PassLevel", "Processed",
                             "ClassID", "CertificateComment"});
    TableWriter criteria(db, QStringLiteral("AssessCrit"),
                         {"AssessCritID", "AssessmentID", "Text", "Attained"});
    int attendanceId = 0;
    int assessmentId = 0;
    int criterionId = 0;

    for (const Booking &b : bookings) {
        const ClassInfo &c = classes[size_t(classIndex.value(b.classId))];
        const Term &t = terms[size_t(c.term)];
        const int held = heldSessions(c);
        // A catch-up gives a single row, once its one lesson has been held, and no assessment.
        if (b.status == QLatin1String("Catch Up")) {
            if (b.sessionNo <= held)
                attend.add({number(qint64(++attendanceId)), number(qint64(b.bookingId)),
                            number(qint64(b.sessionNo)), number(qint64(b.studentId)),
                            text("Attended")});
            continue;
        }
        if (b.status == QLatin1String("Waiting"))
            continue;
        // With 6 lessons held and lastSession 4, rows are written for 1 to 4; with none held, the
        // loop writes nothing.
        const int last = std::min(held, b.lastSession);
        for (int s = 1; s <= last; ++s) {
            QString status = QStringLiteral("Attended");
            if (s == b.missedSession) {
                status = QStringLiteral("Sick");
            } else {
                // Tested from the top down, so that each branch takes just its own band: 97 and
                // over is DNA, 95 or 96 Absent, 93 or 94 Sick, and anything lower stays Attended.
                const int roll = between(0, 99);
                if (roll >= 97)
                    status = QStringLiteral("DNA");
                else if (roll >= 95)
                    status = QStringLiteral("Absent");
                else if (roll >= 93)
                    status = QStringLiteral("Sick");
            }
            attend.add({number(qint64(++attendanceId)), number(qint64(b.bookingId)),
                        number(qint64(s)), number(qint64(b.studentId)), text(status)});
        }

        // Assessed at the last lesson, and in some terms half-way as well; this term's
        // final assessment is placed ahead, not yet assessed.
        if (b.status != QLatin1String("Confirmed"))
            continue;
        const Level &level = levels[size_t(c.level)];
        std::vector<int> at;
        // A plan of 1.3 assessments gives a 0.3 chance of the half-way one besides the final. The
        // division drops the remainder: 9 lessons put it at lesson 4, which must have been held.
        if (chance(plan.assessmentsPerBooking - 1.0) && held >= t.sessions / 2)
            at.push_back(t.sessions / 2);
        at.push_back(t.sessions);
        for (int s : at) {
            const QDate day = c.sessionDate(t, s);
            const bool done = day <= today;
            // Only a final assessment whose day has come can pass; a half-way one never does.
            const bool pass = done && s == t.sessions && chance(0.7);
            assessments.add({number(qint64(++assessmentId)), number(qint64(b.studentId)), date(day),
                             number(qint64(c.instructor)), number(qint64(level.levelId)),
                             text(QString()), null(), number(qint64(0)),
                             number(qint64(pass ? 1 : 0)), number(qint64(done ? 2 : 0)),
                             number(qint64(c.classId)),
                             text(pass ? QStringLiteral("Well done!") : QString())});
            if (!done)
                continue;
            // The result follows the criteria: a student not yet competent has at least
            // one criterion still to attain (the last one, when chance attained them all).
            QList<bool> attained;
            for (qsizetype k = 0; k < level.criteria.size(); ++k)
                attained.append(pass || chance(0.6));
            // Marks of yes, yes, yes become yes, yes, no, while yes, no, yes stays as it is. The
            // empty test guards last(), which needs an element.
            if (!pass && !attained.isEmpty() && !attained.contains(false))
                attained.last() = false;
            for (qsizetype k = 0; k < level.criteria.size(); ++k)
                criteria.add({number(qint64(++criterionId)), number(qint64(assessmentId)),
                              text(level.criteria[k]), number(qint64(attained[k] ? 1 : 0))});
        }
    }
}

} // namespace SampleData::detail
