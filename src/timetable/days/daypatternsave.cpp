/*
 * Checks, stores, deletes and reorders the day patterns of the Days table, which classes refer to
 * by name. Cleaning a name and checking it are separate calls that a save does not repeat, so they
 * have to come first. Each function that writes opens its own transaction, and leaving before the
 * commit keeps nothing of it. Saving and deleting let a database failure reach the caller, while
 * reordering catches it and gives it back as text.
 */
#include "daypatternsave.h"

#include "classes/classsearchquery.h"
#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/shownrecord.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/sql/error.h"

#include <QHash>

#include <algorithm>

namespace daypatterns {

namespace {

// Upper case, because names are compared after toUpper. Monday is index 0, the same order as
// RunDays and the Run columns below.
const char *const weekdayNames[] = {"MONDAY", "TUESDAY",  "WEDNESDAY", "THURSDAY",
                                    "FRIDAY", "SATURDAY", "SUNDAY"};

// SaveDayPattern writes these columns by position: 0 is the name, 1 to 7 the weekdays, 8 the
// Sequence. A change of order here has to be made there too.
const QString patternColumns = QStringLiteral(
    "SELECT DayName, RunMon, RunTue, RunWed, RunThu, RunFri, RunSat, RunSun, Sequence FROM Days");

} // namespace

QString CleanDayName(const QString &name)
{
    QString cleaned = name;
    cleaned.remove(QLatin1Char('"'));
    cleaned.remove(QLatin1Char('\''));
    return cleaned;
}

// Only a name that is exactly a weekday, in any letter case, is restricted: it must run on that
// day and no other. "monday" with Monday and Tuesday set fails at Tuesday; "Mon/Tue" passes with
// any days, even none.
bool IsValidDaySetup(const QString &name, const RunDays &runs)
{
    const QString upper = name.toUpper();
    for (int day = 0; day < 7; ++day) {
        if (upper != QLatin1String(weekdayNames[day]))
            continue;
        for (int other = 0; other < 7; ++other) {
            if (runs[other] != (other == day))
                return false;
        }
        return true;
    }
    return true;
}

QString InvalidSetupMessage(const QString &name)
{
    const QString first =
        QStringLiteral("The setup of '") + name + QStringLiteral("' is invalid.\r\n");
    if (Global::DayNumberForName(name) < 7)
        return first + QStringLiteral("The day you are setting up has special meaning to ") +
               Global::CentreSettings().ShortAppName() +
               QStringLiteral(" and must be set up correctly.");
    return first + QStringLiteral("Please review this setup and try again.");
}

bool DayNameTaken(const QString &name, const QString &except)
{
    // Like: a name in other case is the same name whatever its letters ("=" folds A to Z
    // alone); a wildcard typed stands for itself.
    QString sql = QStringLiteral("SELECT DayName FROM Days WHERE DayName Like ") +
                  Global::SqlText(classsearch::LikeLiteral(name));
    // A pattern being edited must not clash with its own stored row; an empty name here excludes
    // no row.
    if (!except.isEmpty())
        sql += QStringLiteral(" AND DayName <> ") + Global::SqlText(except);
    jet::Recordset rs(Global::DbConnection(), Global::AdaptSql(sql + QStringLiteral(";")));
    return !rs.eof();
}

void SaveDayPattern(bool adding, const QString &storedName, const QString &name,
                    const RunDays &runs, int sequence)
{
    Global::DbTransaction transaction;
    {
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(adding ? patternColumns + QStringLiteral(";")
                                    : patternColumns + QStringLiteral(" WHERE DayName = ") +
                                          Global::SqlText(storedName) + QStringLiteral(";")));
        // Adding ignores the rows the statement selects and appends one. An edit needs its row to
        // be there still: one deleted or renamed since it was read raises here, before anything is
        // written.
        if (adding)
            rs.addNew();
        else if (rs.eof())
            throw jet::Error(jet::err::NoCurrentRecord,
                             QStringLiteral("Either BOF or EOF is True, or the current record "
                                            "has been deleted. Requested operation requires a "
                                            "current record."));
        rs.setValue(0, name);
        for (int day = 0; day < 7; ++day)
            rs.setValue(1 + day, runs[day] ? 1 : 0);
        // Only a new pattern takes the sequence passed in; an edit keeps its place in the order.
        if (adding)
            rs.setValue(8, sequence);
        rs.update();
    }
    // Classes name their pattern: a renamed pattern keeps its classes.
    if (!adding && storedName != name) {
        // The comparison counts letter case, so a change of case alone also reaches the classes. A
        // failure here leaves before the commit, which undoes the new pattern name as well.
        core::shownKeyChanged(name);
        Global::DbConnection().execute(Global::AdaptSql(
            QStringLiteral("UPDATE Classes SET [Day] = ") + Global::SqlText(name) +
            QStringLiteral(" WHERE [Day] = ") + Global::SqlText(storedName) + QStringLiteral(";")));
    }
    transaction.commit();
}

namespace {

// The classes that run on the pattern (compared as the database compares text).
int countClassesOnPattern(const QString &name)
{
    jet::Recordset rs(
        Global::DbConnection(),
        Global::AdaptSql(QStringLiteral("SELECT Count(*) FROM Classes WHERE [Day] = ") +
                         Global::SqlText(name) + QStringLiteral(";")));
    return rs.eof() ? 0 : int(rs.value(0).toLongLong());
}

} // namespace

// Gives 0 when the deletion went through, also when no such pattern existed, or else the number of
// classes that still use the pattern, with nothing deleted. Counting inside the transaction ties
// the answer to the deletion.
int DeleteDayPattern(const QString &name)
{
    Global::DbTransaction transaction;
    if (const int classes = countClassesOnPattern(name); classes > 0)
        return classes;
    Global::DbConnection().execute(
        Global::AdaptSql(QStringLiteral("DELETE FROM Days WHERE DayName = ") +
                         Global::SqlText(name) + QStringLiteral(";")));
    transaction.commit();
    return 0;
}

// Takes the order the caller was shown and the order wanted, and writes only if the table still
// matches the former.
SequenceSave SaveDaySequence(const QStringList &listed, const QStringList &names)
{
    try {
        Global::DbTransaction transaction;
        QStringList stored;
        QHash<QString, qint64> numbers;
        {
            jet::Recordset rs(Global::DbConnection(),
                              Global::AdaptSql(QStringLiteral("SELECT DayName, Sequence FROM Days "
                                                              "ORDER BY Sequence;")));
            for (; !rs.eof(); rs.moveNext()) {
                stored << rs.value(0).toString();
                // An empty Sequence is held as -1, which equals no position, so such a row is
                // always numbered below.
                numbers.insert(stored.last(),
                               rs.value(1).isNull() ? -1 : rs.value(1).toLongLong());
            }
        }
        // Any difference refuses the save: a name added, removed or renamed, or the same names in
        // another order.
        if (stored != listed) {
            SequenceSave refused{false, {}, {}};
            const bool added = std::any_of(stored.cbegin(), stored.cend(), [&](const QString &n) {
                return !listed.contains(n);
            });
            // Missing names are reported only when nothing was added. With A, B, C listed and A, C
            // stored, B is gone; had B been renamed D, D counts as added and the list stays empty.
            for (const QString &name : listed)
                if (!added && !numbers.contains(name))
                    refused.gone << name;
            return refused;
        }
        for (int position = 0; position < names.size(); ++position) {
            // Rows already in place are not written. Going from A, B, C numbered 0 to 2 to A, C, B
            // updates C to 1 and B to 2 and skips A.
            if (numbers.value(names.at(position), -1) == position)
                continue;
            Global::DbConnection().execute(
                Global::AdaptSql(QStringLiteral("UPDATE Days SET Sequence = ") +
                                 Global::SqlNumber(position) + QStringLiteral(" WHERE DayName = ") +
                                 Global::SqlText(names.at(position)) + QStringLiteral(";")));
        }
        transaction.commit();
    } catch (...) {
        // Rolled back: nothing of the order is written.
        const core::ErrorInfo e = core::currentError();
        return {false,
                {},
                QStringLiteral("(Err#") + QString::number(e.number) + QStringLiteral(" - ") +
                    e.description + QLatin1Char(')')};
    }
    return {};
}

} // namespace daypatterns
