// The trees a write goes through: each table's b-trees learned from the file's structure, and
// a write statement's ways down them fetched a level at a time, side by side, before its first
// step (writepaths.cpp reads the statement); the structure's own pages read ahead.
//
// Keeps: SQLite's own walk down the trees asks nothing more over the link, and a write whose
// table is not found fetches nothing.
//
// Proved by ConnectionTest's AFirstSaveWithNothingReadFetchesTheWaysDownItsTreesSideBySide,
// ASlowSaveFetchesItsNewPagesBesideTheWayDownATreeItRead,
// ASaveLeftOutOfAPartialIndexFetchesNoneOfItsPages,
// AReadAheadLooksUpItsRootsInTheStructureFetchedSideBySide and
// AReadAfterAnothersCommitOverASlowLinkTakesItsHeaderAndStructureSideBySide.

#include "watchedfile.h"
#include "lockwaits.h"

#include "writepaths.h"

#include <QByteArray>
#include <QtEndian>
#include <sqlite3.h>

#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

namespace jet::detail {

using namespace watch;

namespace watch {

void WatchedFile::walk(sqlite3_file *f, std::vector<WayDown> ways)
{
    constexpr int MostLevels = 8;
    constexpr size_t MostWhole = 16;
    std::vector<qint64> level{0};
    for (const WayDown &way : ways)
        level.push_back(way.page);
    // The pages of the level above, where a leaf's neighbours are found.
    std::unordered_map<qint64, QByteArray> above;
    for (int depth = 0; depth < MostLevels && !level.empty(); ++depth) {
        const auto found = pagesAt(f, level);
        if (depth == 0) {
            const auto header = found.find(0);
            if (header == found.end() || header->second.size() < 44 ||
                int(qFromBigEndian<quint32>(header->second.constData() + 40)) != treesVersion) {
                treesVersion = -1;
                return;
            }
        }
        std::vector<WayDown> next;
        level.clear();
        for (WayDown &way : ways) {
            const auto page = found.find(way.page);
            if (page == found.end())
                continue;
            const int at = way.page == 0 ? 100 : 0;
            if (way.whole) {
                std::vector<quint32> children = allChildren(page->second, at);
                if (children.size() > MostWhole)
                    children.resize(MostWhole);
                for (const quint32 child : children) {
                    WayDown part = way;
                    part.page = qint64(child - 1) * pageSize;
                    level.push_back(part.page);
                    next.push_back(part);
                }
                continue;
            }
            const quint32 child =
                way.tree->columns.empty()
                    ? tableChildFor(page->second, at, way.rowKey, way.last)
                    : indexChildFor(page->second, at, way.values, way.tree->order);
            if (child == 0) {
                // A leaf of an index: where the new entry does not fit, SQLite splits
                // it and reads its neighbours one after the other; they come now,
                // beside the next level of the other trees.
                if (!way.tree->columns.empty() && way.parent >= 0 &&
                    entryOverflowsLeaf(page->second, at, way.values)) {
                    if (const auto parent = above.find(way.parent); parent != above.end()) {
                        for (const quint32 neighbour :
                             splitNeighbours(parent->second, way.parent == 0 ? 100 : 0,
                                             quint32(way.page / pageSize + 1))) {
                            const qint64 place = qint64(neighbour - 1) * pageSize;
                            if (neighbour > 0 && !pages.contains(place) &&
                                std::find(level.begin(), level.end(), place) == level.end())
                                level.push_back(place);
                        }
                    }
                }
                continue;
            }
            way.parent = way.page;
            way.page = qint64(child - 1) * pageSize;
            level.push_back(way.page);
            next.push_back(std::move(way));
        }
        above = found;
        ways = std::move(next);
    }
}

// The trees learned for the writes of a table (its name in any case); nullptr when none.
const TableTrees *tableTreesOf(const WatchedFile *w, const QByteArray &name)
{
    const QByteArray table = name.toLower();
    const auto found = std::find_if(w->tables.begin(), w->tables.end(),
                                    [&](const TableTrees &t) { return t.name == table; });
    return found != w->tables.end() ? &*found : nullptr;
}

namespace {

QByteArray lowerText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QByteArray(text).toLower() : QByteArray();
}

// Every table's trees, read from the file's structure (its pages fetched side by side first).
void readTrees(sqlite3 *db, WatchedFile *w)
{
    w->tables.clear();
    w->countersRoot = 0;
    sqlite3_stmt *tables = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name, rootpage, sql LIKE '%AUTOINCREMENT%' FROM sqlite_schema "
                           "WHERE type = 'table' AND rootpage > 0",
                           -1, &tables, nullptr) == SQLITE_OK) {
        while (sqlite3_step(tables) == SQLITE_ROW) {
            TableTrees table;
            table.name = lowerText(tables, 0);
            table.counted = sqlite3_column_int(tables, 2) != 0;
            if (table.name == "sqlite_sequence") {
                w->countersRoot = quint32(sqlite3_column_int64(tables, 1));
                continue;
            }
            table.trees.push_back({quint32(sqlite3_column_int64(tables, 1)), {}, {}, {}});
            w->tables.push_back(std::move(table));
        }
    }
    sqlite3_finalize(tables);
    for (TableTrees &table : w->tables) {
        sqlite3_stmt *columns = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, pk, upper(type), dflt_value FROM pragma_table_info(?1)",
                               -1, &columns, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(columns, 1, table.name.constData(), int(table.name.size()),
                              SQLITE_TRANSIENT);
            int keys = 0;
            QByteArray rowKey;
            while (sqlite3_step(columns) == SQLITE_ROW) {
                const QByteArray name = lowerText(columns, 0);
                if (sqlite3_column_int(columns, 1) > 0) {
                    ++keys;
                    if (lowerText(columns, 2) == "integer")
                        rowKey = name;
                }
                if (const auto *given = sqlite3_column_text(columns, 3))
                    table.defaults.emplace_back(
                        name, literalValue(QByteArray(reinterpret_cast<const char *>(given))));
            }
            if (keys == 1)
                table.rowKey = rowKey;
        }
        sqlite3_finalize(columns);
        sqlite3_stmt *indexes = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT s.rootpage, c.name, c.coll, c.desc, s.sql FROM "
                               "pragma_index_list(?1) AS i JOIN sqlite_schema AS s ON s.name = "
                               "i.name AND s.type = 'index' JOIN pragma_index_xinfo(i.name) AS c "
                               "WHERE c.key = 1 ORDER BY s.rootpage, c.seqno",
                               -1, &indexes, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(indexes, 1, table.name.constData(), int(table.name.size()),
                              SQLITE_TRANSIENT);
            while (sqlite3_step(indexes) == SQLITE_ROW) {
                const auto root = quint32(sqlite3_column_int64(indexes, 0));
                if (root == 0)
                    continue;
                if (table.trees.back().root != root) {
                    table.trees.push_back({root, {}, {}, {}});
                    if (const auto *made = sqlite3_column_text(indexes, 4)) {
                        table.trees.back().notNull =
                            indexNeedsNotNull(QByteArray(reinterpret_cast<const char *>(made)))
                                .value_or(std::vector<QByteArray>{});
                    }
                }
                TableTree &tree = table.trees.back();
                tree.columns.push_back(lowerText(indexes, 1));
                tree.order.push_back({lowerText(indexes, 2) == "nocase",
                                      sqlite3_column_int(indexes, 3) != 0});
            }
        }
        sqlite3_finalize(indexes);
    }
}

// The page of the file at that place, its b-tree header's place on it (after the file's
// header on the first).
int headerAtOf(qint64 offset)
{
    return offset == 0 ? 100 : 0;
}

} // namespace

// The file's structure (its b-tree from the first page), a level at a time, each level's
// pages side by side, kept for the read under the lock.
void fetchStructure(WatchedFile *w, sqlite3_file *f, int pageSize)
{
    // The pages a write's last lock found out of date stay to be fetched at its write lock,
    // where they are kept for it (under this lock they would go with the structure's).
    const bool refetch = std::exchange(w->refetch, false);
    const auto keep = qScopeGuard([w, refetch] { w->refetch = w->refetch || refetch; });
    std::vector<qint64> level{0};
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        const auto found = w->pagesAt(f, level);
        std::vector<qint64> next;
        for (const qint64 offset : level) {
            const auto page = found.find(offset);
            if (page == found.end())
                continue;
            for (const quint32 child : allChildren(page->second, headerAtOf(offset))) {
                if (child > 0 && next.size() < ReadsUnderWay)
                    next.push_back(qint64(child - 1) * pageSize);
            }
        }
        level = std::move(next);
    }
}

} // namespace watch

void readStructureAhead(sqlite3 *db, const std::function<void()> &read, bool untimedToo)
{
    WatchedFile *w = watchedAlready(db);
    // A link not timed enough to tell yet (a connection's first reads) is tried as a slow one
    // while its last read was slow, and told by SQLite's first read under the lock.
    const auto maybeSlow = [w, untimedToo] {
        return w->readTime.slow(untimedToo) || (untimedToo && w->readTime.lastSlow());
    };
    if (!w || !maybeSlow() || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE ||
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        read();
        return;
    }
    // The read transaction ends with the read, however the fetch or the read ends (an answer
    // that throws while the pages are on their way among them).
    bool wasAhead = w->ahead;
    const auto end = qScopeGuard([&] {
        // Fetched for this read alone.
        if (!wasAhead)
            w->dropPages();
        endRead(db);
    });
    // Under SQLite's shared lock (no commit comes meanwhile): the structure's pages side by
    // side, then the read from them.
    const int version = numberOf(db, "PRAGMA schema_version");
    const int pageSize = numberOf(db, "PRAGMA page_size");
    sqlite3_file *f = mainFileOf(db);
    wasAhead = w->ahead;
    if (maybeSlow() && version >= 0 && pageSize >= 512 && f && w->level >= SQLITE_LOCK_SHARED &&
        (w->pageSize == 0 || w->pageSize == pageSize)) {
        w->pageSize = pageSize;
        fetchStructure(w, f, pageSize);
    }
    read();
}

void learnWriteTrees(sqlite3 *db)
{
    WatchedFile *w = watchedAlready(db);
    if (!w || !w->slow() || w->treesVersion >= 0 ||
        sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE ||
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    // The read transaction ends however the fetch ends (an answer that throws while the pages
    // are on their way among them).
    bool wasAhead = true;
    const auto end = qScopeGuard([&] {
        // Fetched for this read alone.
        if (!wasAhead)
            w->dropPages();
        endRead(db);
    });
    // Under SQLite's shared lock (no commit comes meanwhile): the structure's pages side by
    // side, then the structure read from them.
    const int version = numberOf(db, "PRAGMA schema_version");
    const int pageSize = numberOf(db, "PRAGMA page_size");
    sqlite3_file *f = mainFileOf(db);
    if (version >= 0 && pageSize >= 512 && f && w->level >= SQLITE_LOCK_SHARED &&
        (w->pageSize == 0 || w->pageSize == pageSize)) {
        w->pageSize = pageSize;
        wasAhead = w->ahead;
        fetchStructure(w, f, pageSize);
        readTrees(db, w);
        w->treesVersion = version;
    }
}

void forgetWriteTrees(sqlite3 *db)
{
    if (WatchedFile *w = watchedAlready(db))
        w->treesVersion = -1;
}

void fetchWritePaths(sqlite3 *db, sqlite3_stmt *statement)
{
    WatchedFile *w = watchedAlready(db);
    if (!w || !w->slow() || w->treesVersion < 0 || w->pageSize == 0 || !statement ||
        sqlite3_stmt_readonly(statement) || sqlite3_stmt_busy(statement))
        return;
    const bool alone = sqlite3_txn_state(db, nullptr) == SQLITE_TXN_NONE;
    if (!alone && w->level < SQLITE_LOCK_RESERVED)
        return;
    char *expanded = sqlite3_expanded_sql(statement);
    const WriteTarget target = writeTargetOf(QByteArray(expanded ? expanded : ""));
    sqlite3_free(expanded);
    if (target.kind == WriteTarget::Kind::None ||
        std::find(w->walkedTables.begin(), w->walkedTables.end(), target.table) !=
            w->walkedTables.end())
        return;
    const auto table = std::find_if(w->tables.begin(), w->tables.end(),
                                    [&](const TableTrees &t) { return t.name == target.table; });
    if (table == w->tables.end())
        return;
    const auto valueOf = [&](const QByteArray &column) -> const KeyValue * {
        for (const auto &given : target.values) {
            if (given.first == column)
                return &given.second;
        }
        return nullptr;
    };
    // One way down for each tree the write goes through: the table's to its row key (past
    // the last for a new row whose key the table gives), each index's to where the new
    // entry goes; the table of counters whole.
    std::vector<WayDown> ways;
    const int pageSize = w->pageSize;
    const auto placeOf = [pageSize](quint32 page) { return qint64(page - 1) * pageSize; };
    const KeyValue *key = table->rowKey.isEmpty() ? nullptr : valueOf(table->rowKey);
    if (target.kind == WriteTarget::Kind::RowByKey) {
        const QByteArray &column = target.values.front().first;
        if (column != table->rowKey && column != "rowid" && column != "_rowid_" && column != "oid")
            return;
        key = &target.values.front().second;
    }
    WayDown own{&table->trees.front()};
    own.last = !key || key->kind != KeyValue::Kind::Number;
    own.rowKey = own.last ? 0 : qint64(key->number);
    own.page = placeOf(own.tree->root);
    ways.push_back(own);
    if (target.kind == WriteTarget::Kind::Insert) {
        // A new row's value of a column: given, or the column's default (null without one).
        const auto newValueOf = [&](const QByteArray &column) {
            if (const KeyValue *given = valueOf(column))
                return *given;
            const auto found = std::find_if(table->defaults.begin(), table->defaults.end(),
                                            [&](const auto &d) { return d.first == column; });
            return found != table->defaults.end() ? found->second
                                                  : KeyValue{KeyValue::Kind::Null, 0, {}};
        };
        for (auto tree = table->trees.begin() + 1; tree != table->trees.end(); ++tree) {
            // A partial index the row is left out of: SQLite does not go there.
            if (std::any_of(tree->notNull.begin(), tree->notNull.end(), [&](const QByteArray &column) {
                    return newValueOf(column).kind == KeyValue::Kind::Null;
                }))
                continue;
            WayDown index{&*tree};
            for (const QByteArray &column : tree->columns)
                index.values.push_back(newValueOf(column));
            // Rows from a query whose entries begin with a value of each row's own: no one
            // way down.
            if (target.fromQuery && !index.values.empty() &&
                index.values.front().kind == KeyValue::Kind::Unknown)
                continue;
            index.page = placeOf(tree->root);
            ways.push_back(std::move(index));
        }
        if (table->counted && w->countersRoot > 0) {
            WayDown counters;
            counters.whole = true;
            counters.page = placeOf(w->countersRoot);
            ways.push_back(counters);
        }
    }
    w->walkedTables.push_back(target.table);
    // A write on its own: walked under SQLite's own first lock, once it has read the file's
    // counter, before it asks for the write lock.
    if (alone) {
        w->pendingWays = std::move(ways);
        return;
    }
    if (sqlite3_file *f = mainFileOf(db))
        w->walk(f, std::move(ways));
}

} // namespace jet::detail

