#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/readinranges.h"
#include "platform/jet/connection.h"

namespace core {

// The pages a window's reads will need, gathered wave by wave (ReadInWaves).
class PagesAhead
{
public:
    PagesAhead(jet::Connection &db, int mostPages)
        : m_db(db)
        , m_mostPages(mostPages)
    {}

    // The pages that hold `runs` of `column` in `table`: its rows where `column` is the
    // table's key, else the entries of its index on `column`. Nothing for no runs.
    void add(const QString &table, const QString &column, const KeyRuns &runs);
    // Any other pages (the ends of a table's trees, an index's entries kept for a save).
    void add(jet::Connection::KeysAhead keys);
    // Fetches the pages added so far, side by side (those already here are not asked for
    // again), then runs `find`: its statements read only what those pages hold, to find the
    // keys of the next wave.
    void wave(const std::function<void()> &find);

    const std::vector<jet::Connection::KeysAhead> &keys() const { return m_keys; }

private:
    jet::Connection &m_db;
    int m_mostPages;
    std::vector<jet::Connection::KeysAhead> m_keys;
};

// Every key: a small table (programs, instructors) read whole.
KeyRuns EveryKey();
// The first column of the Jet statements' rows, as runs of keys.
KeyRuns RunsOf(const QStringList &jetSql);
inline KeyRuns RunsOf(const QString &jetSql)
{
    return RunsOf(QStringList{jetSql});
}

// Runs `read`, a window's statements on the program's connection. Over a slow link the
// pages they will read are first fetched in a few waves, each side by side, rather than a
// request a page: `waves` adds what it knows (a row's key, the small tables), then in each
// wave (PagesAhead::wave) finds from the pages fetched the keys of the next. The keys only
// choose the pages fetched: a failure in the waves ends them, and `read`'s own statements
// tell it. The waves and `read` go on under one read lock while it is young, each wave's
// pages kept for the next (jet::Connection::ReadsTogether). At most `mostPages` pages a
// wave. Elsewhere `read` just runs.
void ReadInWaves(int mostPages, const std::function<void(PagesAhead &)> &waves,
                 const std::function<void()> &read);

} // namespace core
