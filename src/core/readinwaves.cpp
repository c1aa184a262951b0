/*
 * Gathers the key runs a window's reads will need and has the connection fetch their pages in
 * waves before the real read. The list in PagesAhead only grows, so each wave passes on the
 * earlier runs too.
 */
#include "readinwaves.h"

#include "core/globaldata.h"
#include "platform/jet/lockwaits.h"

#include <limits>
#include <utility>

namespace core {

void PagesAhead::add(const QString &table, const QString &column, const KeyRuns &runs)
{
    if (!runs.empty())
        m_keys.push_back({table, column, runs});
}

void PagesAhead::add(jet::Connection::KeysAhead keys)
{
    m_keys.push_back(std::move(keys));
}

void PagesAhead::wave(const std::function<void()> &find)
{
    m_db.readAhead(m_keys, m_mostPages, find);
}

KeyRuns EveryKey()
{
    return {{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}};
}

KeyRuns RunsOf(const QStringList &jetSql)
{
    return RunsOfKeys(KeysOf(jetSql));
}

void ReadInWaves(int mostPages, const std::function<void(PagesAhead &)> &waves,
                 const std::function<void()> &read)
{
    jet::Connection &db = Global::DbConnection();
    if (!jet::detail::readsCrossASlowLink(db.handle())) {
        read();
        return;
    }
    PagesAhead pages(db, mostPages);
    // Declared at function level so that it spans the waves and the final read alike.
    const jet::Connection::ReadsTogether together(db);
    try {
        waves(pages);
    } catch (...) {
        // Only the pages fetched are lost: `read` below tells the failure.
    }
    // Also brings in keys added after the last wave, or before a failure ended them.
    db.readAhead(pages.keys(), mostPages, read);
}

} // namespace core
