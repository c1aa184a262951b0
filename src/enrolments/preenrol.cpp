// The pre-enrolment list's rows and its edits.
#include "preenrol.h"

#include "classes/classsearchquery.h"
#include "core/dbtransaction.h"
#include "core/imoddata.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"

namespace imodEnrolments {

namespace {

// The check before a write and the write itself both use this condition, so the row examined is
// the row changed. Student 12 in program 3 gives " WHERE StudentID = 12 AND ProgramID = 3;". The
// leading space lets it follow straight on a table name or a value, and the semicolon ends the
// statement, so nothing may be appended after it.
QString preEnrolEntryKey(qint32 studentId, qint32 programId)
{
    return QStringLiteral(" WHERE StudentID = ") + Global::SqlNumber(studentId) +
           QStringLiteral(" AND ProgramID = ") + Global::SqlNumber(programId) + QLatin1Char(';');
}

} // namespace

QList<PreEnrolEntry> ReadPreEnrolList(qint32 programId, const QString &searchText)
{
    // The left join keeps entries whose student row is missing. A search drops them, because their
    // last name is Null and no LIKE pattern matches Null.
    QString sql = QStringLiteral("SELECT p.StudentID, [First Name], [Last Name], Preferences "
                                 "FROM PreEnrol AS p LEFT JOIN Students AS s "
                                 "ON p.StudentID = s.StudentID "
                                 "WHERE ProgramID = ") +
                  Global::SqlNumber(programId) + QStringLiteral(" ");
    // The text typed is part of a name, each character as it stands: a "#" or "[" of a
    // name is never taken for a wildcard.
    if (!searchText.isEmpty())
        sql += QStringLiteral("AND [Last Name] LIKE ") +
               Global::SqlText(QLatin1Char('%') + classsearch::LikeLiteral(searchText) +
                               QLatin1Char('%'));
    sql += QLatin1Char(';');
    auto rs = irecObjectCode::OpenRecordset(sql);
    QList<PreEnrolEntry> out;
    // The value indexes follow the order of the SELECT list, so both must change together.
    for (; !rs->eof(); rs->moveNext())
        out.append({vb::CLng(vb::Nz(rs->value(0), 0)), vb::CStr(vb::Nz(rs->value(1))),
                    vb::CStr(vb::Nz(rs->value(2))), vb::CStr(vb::Nz(rs->value(3)))});
    rs->close();
    return out;
}

QString CleanPreEnrolPreferences(const QString &answer)
{
    // Quotes go wherever they stand: Tom's "late" class becomes Toms late class. An answer made
    // only of quotes comes back empty.
    QString out = answer;
    out.remove(QLatin1Char('"'));
    out.remove(QLatin1Char('\''));
    return out;
}

namespace {

// The entry's preferences as the file holds them now; nothing when it has no entry.
std::optional<QString> storedPreferences(qint32 studentId, qint32 programId)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT Preferences FROM PreEnrol") +
                                            preEnrolEntryKey(studentId, programId));
    if (rs->eof())
        return std::nullopt;
    // Null is read as empty text, just as the list reads it, so an entry without preferences still
    // matches what was shown.
    return vb::CStr(vb::Nz(rs->value(0)));
}

// Runs the statement inside the caller's transaction, committing it when it is taken.
PreEnrolWrite written(const QString &sql, Global::DbTransaction &transaction)
{
    const int error = imodData::ExecSQL(sql, false);
    if (error != 0)
        return {PreEnrolWrite::Refused, error};
    transaction.commit();
    return {};
}

} // namespace

std::optional<PreEnrolWrite> EditPreEnrolPreferences(qint32 studentId, qint32 programId,
                                                     const QString &shown,
                                                     const QString &answer)
{
    const QString preferences = CleanPreEnrolPreferences(answer);
    if (preferences.isEmpty() || preferences == shown)
        return std::nullopt;
    // Opened before the entry is read again, so that the comparison and the update belong to one
    // transaction.
    Global::DbTransaction transaction;
    const std::optional<QString> stored = storedPreferences(studentId, programId);
    if (!stored)
        return PreEnrolWrite{PreEnrolWrite::Gone};
    // If the list showed Mon and the file now holds Tue, an answer of Wed is turned down and Tue
    // stays.
    if (*stored != shown)
        return PreEnrolWrite{PreEnrolWrite::Changed};
    return written(QStringLiteral("UPDATE PreEnrol SET Preferences = ") +
                       Global::SqlText(preferences) + preEnrolEntryKey(studentId, programId),
                   transaction);
}

PreEnrolWrite CancelPreEnrolEntry(qint32 studentId, qint32 programId)
{
    Global::DbTransaction transaction;
    // Only the entry's presence counts here: preferences edited meanwhile do not stop the removal.
    if (!storedPreferences(studentId, programId))
        return {PreEnrolWrite::Gone};
    return written(QStringLiteral("DELETE * FROM PreEnrol") +
                       preEnrolEntryKey(studentId, programId),
                   transaction);
}

} // namespace imodEnrolments
