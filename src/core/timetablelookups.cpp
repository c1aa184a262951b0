#include "timetablelookups.h"

#include "core/fieldvalues.h"
#include "core/globaldata.h"
#include "core/imodglobalsubs.h"
#include "core/irecobjectcode.h"
#include "core/readinranges.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/lockwaits.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"

#include <QLineEdit>

namespace Global {

namespace {

const QString instructorSql = QStringLiteral(
    "SELECT Instructors.InstructorID, Students.[First Name], Students.[Last Name], "
    "Students.[Date of Birth], Students.Address, Students.City, Students.State, "
    "Students.Postcode, Students.[Home Phone], Students.[Work Phone], Students.[Mobile Phone], "
    "Students.[Email Address], Students.Notes, Students.Gender, Instructors.UserID, "
    "Students.Student, Students.Employee, Students.Vendor, Students.Special, "
    "Students.InternalNotes, Students.StaffNotes, Instructors.StudentID FROM Students INNER "
    "JOIN Instructors ON Students.StudentID = Instructors.StudentID;");

// Text joined as the program joins it: Null adds nothing.
using core::detail::text;

QString fullName(jet::Recordset &rs, int first, int last)
{
    return text(rs.value(first)) + QLatin1Char(' ') + text(rs.value(last));
}

bool hasRow(const QString &sql)
{
    auto rs = irecObjectCode::OpenRecordset(sql);
    return !rs->eof();
}

// Column 1 of the level rows whose column 0 is the LevelID: the first or the last.
QString levelDescription(qint32 levelId, bool last)
{
    auto rs =
        irecObjectCode::OpenRecordset(QStringLiteral("SELECT Levels.* FROM Levels WHERE LevelID=") +
                                      SqlNumber(levelId) + QLatin1Char(';'));
    QString result;
    for (; !rs->eof(); rs->moveNext()) {
        if (!rs->value(0).isNull() && vb::CLng(rs->value(0)) == levelId) {
            result = vb::CStr(rs->value(1));
            if (!last)
                break;
        }
    }
    return result;
}

} // namespace

QString GetInstructorName(qint32 instructorId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT [First Name], [Last Name] FROM Students INNER JOIN Instructors ON "
                       "Students.StudentID = Instructors.StudentID WHERE InstructorID = ") +
        SqlNumber(instructorId) + QLatin1Char(';'));
    return rs->eof() ? QString() : fullName(*rs, 0, 1);
}

QHash<qint32, QString> GetInstructorNames(const QList<qint32> &instructorIds)
{
    QHash<qint32, QString> names;
    if (instructorIds.isEmpty())
        return names;
    QStringList keys;
    QList<qint64> ids;
    for (const qint32 id : instructorIds) {
        keys << SqlNumber(id);
        ids << id;
    }
    const QString among = QStringLiteral("InstructorID IN (") + keys.join(QLatin1Char(',')) +
                          QStringLiteral(");");
    const auto read = [&] {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT [First Name], [Last Name], InstructorID FROM Students INNER "
                           "JOIN Instructors ON Students.StudentID = Instructors.StudentID "
                           "WHERE ") +
            among);
        for (; !rs->eof(); rs->moveNext())
            names.insert(vb::CLng(rs->value(2)), fullName(*rs, 0, 1));
    };
    jet::Connection &db = Global::DbConnection();
    if (!jet::detail::readsCrossASlowLink(db.handle())) {
        read();
        return names;
    }
    // Over a slow link the instructors' rows come side by side, then their people's, and
    // the names are read from them under that read lock. The keys only choose the pages
    // fetched: the statement tells a failure.
    constexpr int MostPagesAhead = 256;
    std::vector<jet::Connection::KeysAhead> pages{
        {QStringLiteral("Instructors"), QStringLiteral("InstructorID"), core::RunsOfKeys(ids)}};
    try {
        core::KeyRuns people;
        db.readAhead(pages, MostPagesAhead, [&] {
            people = core::RunsOfKeys(
                core::KeysOf(QStringLiteral("SELECT StudentID FROM Instructors WHERE ") + among));
        });
        if (!people.empty())
            pages.push_back({QStringLiteral("Students"), QStringLiteral("StudentID"), people});
    } catch (...) {
    }
    db.readAhead(pages, MostPagesAhead, read);
    return names;
}

QString GetInstructorUserId(qint32 instructorId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT UserID FROM Instructors WHERE InstructorID = ") +
        SqlNumber(instructorId) + QLatin1Char(';'));
    return rs->eof() ? QString() : text(rs->value(0)).toUpper();
}

QList<QPair<QString, qint32>> GetInstructorsWithUserId()
{
    auto rs = irecObjectCode::OpenRecordset(instructorSql);
    QList<QPair<QString, qint32>> staff;
    for (; !rs->eof(); rs->moveNext()) {
        if (!text(rs->value(14)).isEmpty())
            staff.append({fullName(*rs, 1, 2), vb::CLng(rs->value(0))});
    }
    return staff;
}

bool IsUserInstructor(const QString &userId)
{
    return hasRow(QStringLiteral("SELECT Instructors.* FROM Instructors WHERE UserID=") +
                  SqlText(userId) + QLatin1Char(';'));
}

qint32 GetInstructorIdOfUser(const QString &userId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT InstructorID FROM Instructors WHERE UserID = ") + SqlText(userId) +
        QStringLiteral(" ORDER BY InstructorID;"));
    return rs->eof() ? 0 : vb::CLng(rs->value(0));
}

QString ShowPoolAreaName(qint32 areaId, QLineEdit *areaIdBox)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT AreaName FROM PoolAreas WHERE AreaID=") + SqlNumber(areaId) +
        QLatin1Char(';'));
    if (!rs->eof())
        return vb::CStr(rs->value(0));
    auto first =
        irecObjectCode::OpenRecordset(QStringLiteral("SELECT * FROM PoolAreas ORDER BY AreaID;"));
    const QString name = vb::CStr(first->value(QStringLiteral("AreaName")));
    if (areaIdBox)
        areaIdBox->setText(vb::CStr(first->value(QStringLiteral("AreaID"))));
    return name;
}

QString GetPoolAreaName(qint32 areaId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT PoolAreas.* FROM PoolAreas WHERE AreaID=") + SqlNumber(areaId) +
        QLatin1Char(';'));
    if (!rs->eof())
        return vb::CStr(rs->value(1));
    auto first = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT PoolAreas.* FROM PoolAreas ORDER BY AreaID;"));
    return vb::CStr(first->value(1));
}

qint32 GetPoolAreaId(const QString &areaName)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT AreaID FROM PoolAreas WHERE AreaName=") + SqlText(areaName) +
        QLatin1Char(';'));
    return rs->eof() ? 0 : vb::CLng(rs->value(0));
}

bool PoolAreaExists(const QString &areaName)
{
    return hasRow(QStringLiteral("SELECT AreaName FROM PoolAreas WHERE AreaName = ") +
                  SqlText(areaName) + QLatin1Char(';'));
}

int CountPoolAreas()
{
    return imodGlobalSubs::CountRecords(QStringLiteral("SELECT AreaID FROM PoolAreas;"));
}

QString GetDefaultActivity()
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ActivityName FROM Activities ORDER BY ActivityName;"));
    return rs->eof() ? QString() : vb::CStr(rs->value(0));
}

bool ActivityExists(const QString &activityName)
{
    return hasRow(QStringLiteral("SELECT ActivityName FROM Activities WHERE ActivityName = ") +
                  SqlText(activityName) + QLatin1Char(';'));
}

int CountActivities()
{
    return imodGlobalSubs::CountRecords(QStringLiteral("SELECT ActivityName FROM Activities;"));
}

int GetClassGroupMax(const QString &description)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT MaxInClass FROM ClassGroups WHERE Description=") +
        SqlText(description) + QLatin1Char(';'));
    return rs->eof() ? 0 : vb::CInt(rs->value(0));
}

QString GetClassDatesText(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Classes.* FROM Classes WHERE ClassID=") + SqlNumber(classId) +
        QLatin1Char(';'));
    for (; !rs->eof(); rs->moveNext()) {
        if (!rs->value(0).isNull() && vb::CLng(rs->value(0)) == classId)
            return text(rs->value(8)) + QStringLiteral(" to ") + text(rs->value(9));
    }
    return {};
}

QString GetLevelName(qint32 levelId)
{
    return levelDescription(levelId, true);
}

QString GetLevelDescription(qint32 levelId)
{
    return levelDescription(levelId, false);
}

qint32 GetLevelIdForName(const QString &description)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Levels.* FROM Levels WHERE Description=") + SqlText(description) +
        QLatin1Char(';'));
    qint32 result = 0;
    for (; !rs->eof(); rs->moveNext()) {
        if (text(rs->value(1)) == description)
            result = vb::CLng(rs->value(0));
    }
    return result;
}

} // namespace Global
