#include "passports.h"

#include "bookingranges.h"
#include "classes/classsearchquery.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/readinranges.h"
#include "core/readinwaves.h"
#include "core/sqlquote.h"
#include "fieldvalues.h"

#include <QMap>

namespace imodStudents {

QStringList PassportStatusTexts()
{
    return {QStringLiteral("Not Issued"), QStringLiteral("Held at this Centre (In)"),
            QStringLiteral("Customer Has Passport (Out)")};
}

QList<QPair<QString, qint32>> PassportProgramItems()
{
    QList<QPair<QString, qint32>> items;
    auto rs = detail::open(QStringLiteral("SELECT Programs.* FROM Programs;"));
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 id = detail::number(rs->value(QStringLiteral("ProgramID")));
        items.append({detail::text(rs->value(QStringLiteral("Program"))) + QStringLiteral(" (ID#") +
                          QString::number(id) + QLatin1Char(')'),
                      id});
    }
    return items;
}

QStringList PassportInstructorItems()
{
    QStringList items;
    auto rs = detail::open(QStringLiteral(
        "SELECT Instructors.InstructorID, Students.[First Name], Students.[Last Name] FROM "
        "Students INNER JOIN Instructors ON Students.StudentID = Instructors.StudentID WHERE "
        "Students.Inactive = 0;"));
    for (; !rs->eof(); rs->moveNext())
        items << detail::text(rs->value(1)) + QLatin1Char(' ') + detail::text(rs->value(2)) +
                     QStringLiteral(" (EID#") + QString::number(detail::number(rs->value(0))) +
                     QLatin1Char(')');
    return items;
}

namespace {

// "(All)" or nothing matches everything; any other filter matches itself only.
QString passportLikePattern(const QString &filter)
{
    if (filter.isEmpty() || filter == QLatin1String("(All)") || filter == QLatin1String("%"))
        return Global::SqlText(QStringLiteral("%"));
    return Global::SqlText(classsearch::LikeLiteral(filter));
}

} // namespace

namespace {

// The classes of the selection that have a "Confirmed" or "Tentative" booking.
QString passportClassesSql(const PassportSelection &selection)
{
    const QString day = passportLikePattern(selection.day);
    return QStringLiteral(
               "SELECT Classes.ClassID FROM Classes, Programs WHERE "
               "Classes.ProgramID = Programs.ProgramID AND ((Classes.ClassID) In (SELECT "
               "Classes.ClassID FROM ((Instructors INNER JOIN InstructorLink ON "
               "Instructors.InstructorID = InstructorLink.InstructorID) INNER JOIN Students ON "
               "Instructors.StudentID = Students.StudentID) INNER JOIN Classes ON "
               "InstructorLink.ClassID = Classes.ClassID WHERE (((([First Name]&\" \"&[Last "
               "Name])) Like ") +
           passportLikePattern(selection.instructor) +
           QStringLiteral(")))) AND ((Classes.[Day]) Like ") + day +
           QStringLiteral(") AND Programs.ProgramID=") + Global::SqlNumber(selection.programId) +
           QStringLiteral(" AND Classes.[Day] Like ") + day +
           // A class counts when it has a "Confirmed" or "Tentative" booking.
           QStringLiteral(" AND EXISTS (SELECT Tmp.BookingID FROM Bookings AS Tmp WHERE "
                          "Tmp.ClassID = Classes.ClassID AND (Tmp.Status='Tentative' OR "
                          "Tmp.Status='Confirmed'))");
}

// The selection's students with their stored status, each once, by key: its classes found
// first, then their bookings read in short ranges of their keys.
QMap<qint32, int> passportStudentsOf(const PassportSelection &selection)
{
    jet::Connection &db = Global::DbConnection();
    // The program's classes' entries in the bookings' index of classes, where a class's
    // "Confirmed" or "Tentative" booking is looked for.
    const core::KeyRuns programClasses = core::RunsOf(
        QStringLiteral("SELECT ClassID FROM Classes WHERE ProgramID = ") +
        Global::SqlNumber(selection.programId) + QLatin1Char(';'));
    QList<qint64> classes;
    db.readAhead({jet::Connection::KeysAhead{QStringLiteral("Bookings"),
                                             QStringLiteral("ClassID"), programClasses}},
                 256, [&] { classes = core::KeysOf(passportClassesSql(selection)); });
    QMap<qint32, int> students;
    detail::ReadBookingsInRanges(
        classes, detail::ClassesCondition(classes), true, [&](const QString &where) {
            int rows = 0;
            // Every booking of the range counted, the students without a passport left out.
            auto rs = detail::open(
                QStringLiteral("SELECT Bookings.StudentID, Students.Issued FROM Bookings LEFT "
                               "JOIN Students ON Bookings.StudentID = Students.StudentID WHERE ") +
                where + QLatin1Char(';'));
            for (; !rs->eof(); rs->moveNext(), ++rows) {
                const QVariant issued = rs->value(1);
                if (!issued.isNull() && detail::number(issued) != 0)
                    students.insert(detail::number(rs->value(0)), detail::number(issued));
            }
            return rows;
        });
    return students;
}

} // namespace

QList<qint32> PassportStudents(const PassportSelection &selection)
{
    return passportStudentsOf(selection).keys();
}

std::optional<int> SetPassportStatus(const PassportSelection &selection, int status)
{
    // The students are chosen before the write, in short reads; the write reads their
    // passports again (a student given one or none since is taken as the write finds them)
    // with the program, and writes those not at the status yet.
    const QList<qint32> chosenBefore = PassportStudents(selection);
    Global::DbTransaction transaction;
    if (detail::open(QStringLiteral("SELECT ProgramID FROM Programs WHERE ProgramID = ") +
                     Global::SqlNumber(selection.programId))
            ->eof())
        return std::nullopt;
    // Every chosen student that still holds a passport ends at the status and is counted;
    // only those not there yet are written.
    int chosen = 0;
    QList<qint32> ids;
    QList<qint64> keys(chosenBefore.begin(), chosenBefore.end());
    jet::Connection &db = Global::DbConnection();
    constexpr qsizetype Batch = 500;
    for (qsizetype at = 0; at < keys.size(); at += Batch) {
        const QList<qint64> batch = keys.mid(at, Batch);
        QStringList listed;
        for (const qint64 key : batch)
            listed << QString::number(key);
        db.readAhead({jet::Connection::KeysAhead{QStringLiteral("Students"),
                                                 QStringLiteral("StudentID"),
                                                 core::RunsOfKeys(batch)}},
                     256, [&] {
                         auto rs = detail::open(
                             QStringLiteral("SELECT StudentID, Issued FROM Students WHERE "
                                            "Issued <> 0 AND StudentID IN (") +
                             listed.join(QLatin1Char(',')) + QStringLiteral(");"));
                         for (; !rs->eof(); rs->moveNext()) {
                             ++chosen;
                             if (detail::number(rs->value(1)) != status)
                                 ids << detail::number(rs->value(0));
                         }
                     });
    }
    for (qint32 id : std::as_const(ids)) {
        const qint64 changed = Global::DbConnection().execute(
            QStringLiteral("UPDATE Students SET Issued = ") + Global::SqlNumber(status) +
            QStringLiteral(" WHERE StudentID = ") + Global::SqlNumber(id));
        if (changed != 1)
            detail::noCurrentRecord();
    }
    transaction.commit();
    return chosen;
}

} // namespace imodStudents
