/*
 * Turns a closed SQLite file into text that tests can compare. Both readers open the file
 * read-only through a guard object that closes it again, and run their SQL through one helper that
 * gives a sorted line for each row. The dump lists the schema first, then the tables one after
 * another under "== " headings; the comparison works on two such texts and needs no database.
 */
#include "filedump.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <sqlite3.h>

namespace ovix::test {

namespace {

// The rows of a query, one line each ("value|value|"), the lines sorted.
QStringList lines(sqlite3 *db, const QString &sql)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    // A statement that will not prepare becomes a line of text, so the failure shows in the result
    // instead of passing for a table without rows.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("cannot read: ") + sql};
    while (sqlite3_step(st) == SQLITE_ROW) {
        QString line;
        // A NULL column gives a null pointer, which fromUtf8 turns into an empty string, so the
        // row (1, NULL) reads "1||".
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            line += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))) +
                    QLatin1Char('|');
        out << line;
    }
    sqlite3_finalize(st);
    out.sort();
    return out;
}

struct ReadOnly
{
    explicit ReadOnly(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            // SQLite hands out a handle even when opening fails, and it must be closed; the null
            // left behind is what callers test, and closing null again in the destructor does
            // nothing.
            sqlite3_close(db);
            db = nullptr;
        }
    }
    ~ReadOnly() { sqlite3_close(db); }
    sqlite3 *db = nullptr;
};

} // namespace

QString DumpDataFile(const QString &path)
{
    ReadOnly file(path);
    if (!file.db)
        return QStringLiteral("cannot open ") + path;
    QStringList out = lines(file.db, QStringLiteral("SELECT type, name, tbl_name, sql FROM "
                                                    "sqlite_master"));
    for (QString table : lines(file.db, QStringLiteral("SELECT name FROM sqlite_master WHERE "
                                                       "type = 'table'"))) {
        // Each name comes back as a row, "Students|", and must lose its separator before it can go
        // into the heading and the SELECT.
        table.chop(1); // the separator
        out << QStringLiteral("== ") + table;
        out << lines(file.db, QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    }
    return out.join(QLatin1Char('\n'));
}

std::string FirstDifference(const QString &have, const QString &want)
{
    const QStringList a = have.split(QLatin1Char('\n'));
    const QStringList b = want.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        // The shorter dump is padded with "(end)", so a missing last line counts as a difference.
        const QString x = i < a.size() ? a[i] : QStringLiteral("(end)");
        const QString y = i < b.size() ? b[i] : QStringLiteral("(end)");
        // Both texts go into one arg call, after the number, so a "%1" inside the dumped data is
        // not taken for a placeholder.
        if (x != y)
            return QStringLiteral("line %1:\n  have %2\n  want %3")
                .arg(i + 1)
                .arg(x, y)
                .toStdString();
    }
    return {};
}

QString IntegrityCheck(const QString &path)
{
    ReadOnly file(path);
    if (!file.db)
        return QStringLiteral("cannot open ") + path;
    // A sound file answers with the single row "ok|", and chopping the last separator leaves "ok".
    return lines(file.db, QStringLiteral("PRAGMA integrity_check"))
        .join(QLatin1Char(' '))
        .chopped(1);
}

} // namespace ovix::test
