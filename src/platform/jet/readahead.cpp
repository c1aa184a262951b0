// Reads ahead by key over a slow link: the pages of a read's key ranges fetched a level of
// the b-tree at a time, each level side by side, and then the read run on them under the same
// read transaction; and reads held together under one lock while it is young.
//
// Keeps: no page read ahead crosses a commit (one read transaction); what the read throws
// reaches the caller with that transaction ended; reads held together end before
// ReadsHeldTogetherMs and before any other statement of the connection.
//
// Proved by ConnectionTest's AReadOfKeysOverASlowLinkFetchesTheirPagesSideBySideAndNotPastACommit,
// AReadOfTextRangesOverASlowLinkFetchesTheirIndexPagesSideBySide,
// ReadsHeldTogetherShareALockWhileItIsYoungAndEndBeforeAStatementOfTheirOwn,
// AnAnswerThatThrowsWhileAReadAheadFetchesLeavesNoTransactionOpen,
// AReadAheadOfATablesRowsFetchesItsIndexesRootsToo and
// AReadOfKeysInsideAWriteOverASlowLinkSeesTheWritesOwnRows.

#include "watchedfile.h"
#include "lockwaits.h"

#include "writepaths.h"

#include <QByteArray>
#include <sqlite3.h>

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ranges>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace jet::detail {

using namespace watch;

namespace watch {

namespace {

std::vector<quint32> childrenInRange(const QByteArray &page, qint64 from, qint64 to);
std::vector<quint32> childrenInTextRange(const QByteArray &page, const QByteArray &from,
                                         const QByteArray &to, bool noCase);

// The children of a tree's interior page that may hold the tree's keys (each range's, or
// the first entry of each).
std::vector<quint32> childrenFor(const QByteArray &page, const TreeKeys &keys)
{
    std::vector<quint32> children;
    if (keys.ends) {
        const auto *d = reinterpret_cast<const uchar *>(page.constData());
        if (page.size() >= 12 && (d[0] == 2 || d[0] == 5))
            children.push_back(bigEndianAt(d + 8, 4));
        return children;
    }
    for (const auto &[from, to] : keys.ranges) {
        const std::vector<quint32> these = childrenInRange(page, from, to);
        if (keys.firstOfEach && !these.empty())
            children.push_back(these.front());
        else
            children.insert(children.end(), these.begin(), these.end());
    }
    for (const auto &[from, to] : keys.textRanges) {
        const std::vector<quint32> these = childrenInTextRange(page, from, to, keys.noCase);
        children.insert(children.end(), these.begin(), these.end());
    }
    return children;
}

} // namespace

int WatchedFile::fetchKeyRange(sqlite3_file *f, std::vector<std::pair<quint32, size_t>> level,
                               int size, const std::vector<TreeKeys> &trees, size_t most,
                               bool underWrite)
{
    constexpr size_t NoTree = std::numeric_limits<size_t>::max();
    const auto placeOf = [size](quint32 page) { return qint64(page - 1) * size; };
    std::unordered_map<qint64, QByteArray> fetched;
    // The tree's root each page was reached from and its depth below it, and the pages each
    // root's walk reached.
    std::unordered_map<quint32, std::pair<quint32, int>> rootOf;
    std::unordered_map<quint32, std::vector<std::pair<int, quint32>>> reached;
    // The pages the last walks of these trees went through, fetched beside their roots, the
    // upper levels first: while a tree keeps its shape (others' rows mostly change its
    // leaves), its walk finds its levels among them, not a round trip a level. Their leaves
    // only where those walks' keys meet these.
    std::vector<std::pair<int, quint32>> guessed;
    const auto meet = [](const TreeKeys &keys, const Walked &walked) {
        if (keys.ends && walked.ends)
            return true;
        for (const auto &[from, to] : keys.ranges) {
            for (const auto &[walkedFrom, walkedTo] : walked.ranges) {
                if (from <= walkedTo && walkedFrom <= to)
                    return true;
            }
        }
        for (const auto &range : keys.textRanges) {
            if (std::find(walked.textRanges.begin(), walked.textRanges.end(), range) !=
                walked.textRanges.end())
                return true;
        }
        return false;
    };
    for (const auto &[root, tree] : level) {
        rootOf[root] = {root, 0};
        const auto known = walkedBelow.find(root);
        if (known == walkedBelow.end())
            continue;
        const bool leaves = meet(trees[tree], known->second);
        for (const auto &page : known->second.pages) {
            if (leaves || page.first < known->second.leafDepth)
                guessed.push_back(page);
        }
    }
    level.emplace_back(1, NoTree); // the header's page, for its counter
    std::sort(guessed.begin(), guessed.end());
    std::set<std::pair<quint32, size_t>> expanded;
    // The pages kept for the next write: the trees' ends, the ways to keys kept for it.
    std::set<quint32> ends;
    for (const auto &[root, tree] : level) {
        if (tree != NoTree && trees[tree].kept())
            ends.insert(root);
    }
    bool failed = false;
    const auto stepping = [this] {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    while (!failed) {
        // The pages of the level fetched already (a guess that was right) give their
        // children without a request; those still to fetch make the next wave.
        std::vector<std::pair<quint32, size_t>> toFetch;
        while (!level.empty()) {
            std::vector<std::pair<quint32, size_t>> next;
            for (const auto &page : level) {
                const auto had = fetched.find(placeOf(page.first));
                if (had == fetched.end()) {
                    toFetch.push_back(page);
                    continue;
                }
                if (page.second == NoTree || !expanded.insert(page).second)
                    continue;
                const auto [root, depth] = rootOf[page.first];
                for (const quint32 child : childrenFor(had->second, trees[page.second])) {
                    rootOf.try_emplace(child, root, depth + 1);
                    reached[root].emplace_back(depth + 1, child);
                    next.emplace_back(child, page.second);
                    if (trees[page.second].kept())
                        ends.insert(child);
                }
            }
            level = std::move(next);
        }
        std::sort(toFetch.begin(), toFetch.end());
        toFetch.erase(std::unique(toFetch.begin(), toFetch.end()), toFetch.end());
        std::vector<quint32> wave;
        for (const auto &page : toFetch) {
            if (wave.empty() || wave.back() != page.first)
                wave.push_back(page.first);
        }
        // The guesses go with the first wave only, never in the place of a page the walk
        // needs, and take at most half of what is left of `most` (the walk's later levels
        // keep the rest).
        const size_t room = most - std::min(most, fetched.size());
        if (wave.size() > room)
            wave.resize(room);
        const size_t guesses = std::min(ReadsUnderWay - std::min(ReadsUnderWay, wave.size()),
                                        (room - wave.size()) / 2);
        const size_t needed = wave.size();
        std::set<quint32> inWave(wave.begin(), wave.end());
        for (const quint32 page : std::exchange(guessed, {}) | std::views::values) {
            if (wave.size() >= needed + guesses)
                break;
            if (!fetched.contains(placeOf(page)) && inWave.insert(page).second)
                wave.push_back(page);
        }
        if (wave.empty())
            break;
        std::vector<QByteArray> read(wave.size());
        std::vector<size_t> toRead;
        for (size_t i = 0; i < wave.size(); ++i) {
            const qint64 offset = placeOf(wave[i]);
            const char *had = underWrite ? aheadAt(size, offset) : nullptr;
            if (!had)
                had = seenAt(size, offset);
            if (!had && size == pageSize) {
                if (offset == 0 && firstPageAhead.size() == size)
                    had = firstPageAhead.constData();
                else if (const auto atLock = readAtLock.find(offset); atLock != readAtLock.end())
                    had = atLock->second.constData();
            }
            if (had) {
                read[i] = QByteArray(had, size);
            } else {
                read[i] = QByteArray(size, Qt::Uninitialized);
                toRead.push_back(i);
            }
        }
        std::atomic<bool> wrong{false};
        allAtOnce(
            toRead.size(),
            [&](size_t n) {
                const size_t i = toRead[n];
                if (below->xRead(f, read[i].data(), size, placeOf(wave[i])) != SQLITE_OK)
                    wrong = true;
            },
            stepping);
        failed = wrong;
        for (size_t i = 0; i < wave.size() && !failed; ++i)
            fetched.emplace(placeOf(wave[i]), std::move(read[i]));
        // The pages of the level cut off by `most` are left out.
        std::erase_if(toFetch,
                      [&](const auto &page) { return !fetched.contains(placeOf(page.first)); });
        level = std::move(toFetch);
    }
    endsFetched.clear();
    for (const quint32 page : ends) {
        if (!failed && fetched.contains(placeOf(page)))
            endsFetched.push_back(placeOf(page));
    }
    if (!failed) {
        // The keys each root was walked for.
        std::unordered_map<quint32, Walked> walks;
        for (const auto &[page, tree] : expanded) {
            if (const auto root = rootOf.find(page);
                root != rootOf.end() && root->second.first == page) {
                Walked &walk = walks[page];
                walk.ends = walk.ends || trees[tree].ends;
                walk.ranges.insert(walk.ranges.end(), trees[tree].ranges.begin(),
                                   trees[tree].ranges.end());
                walk.textRanges.insert(walk.textRanges.end(), trees[tree].textRanges.begin(),
                                       trees[tree].textRanges.end());
            }
        }
        for (auto &[root, pages] : reached) {
            std::set<quint32> once;
            std::erase_if(pages, [&](const auto &page) {
                return !fetched.contains(placeOf(page.second)) || !once.insert(page.second).second;
            });
            Walked &walk = walks[root];
            for (const auto &page : pages)
                walk.leafDepth = std::max(walk.leafDepth, page.first);
            if (pages.size() > MostWalkedBelow)
                pages.resize(MostWalkedBelow);
            walk.pages = std::move(pages);
            walkedBelow[root] = std::move(walk);
        }
    }
    if (underWrite) {
        // The pages kept stay: nothing but this connection's own writes (which drop theirs)
        // changes the file while it holds the write lock.
        const auto header = fetched.find(0);
        if (failed || (!ahead && header == fetched.end()))
            return 0;
        if (!ahead) {
            dropPages();
            std::memcpy(counter, header->second.constData() + CounterAt, CounterBytes);
            ahead = true;
        }
        pageSize = size;
        const int count = int(fetched.size());
        for (auto &[offset, page] : fetched)
            pages.try_emplace(offset, std::move(page));
        return count;
    }
    dropPages();
    const auto header = fetched.find(0);
    if (failed || header == fetched.end())
        return 0;
    pageSize = size;
    std::memcpy(counter, header->second.constData() + CounterAt, CounterBytes);
    pages = std::move(fetched);
    ahead = true;
    forRead = true;
    return int(pages.size());
}

namespace {

// The first column of an index entry's record, as an integer key: a null before every
// number, a text or blob after; a real number to its integer below (an entry read too
// many, never one too few).
qint64 firstColumnKey(const uchar *record, const uchar *end)
{
    constexpr qint64 Lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 Highest = std::numeric_limits<qint64>::max();
    int length = 0;
    const quint64 headerSize = varintAt(record, end, length);
    if (length == 0)
        return Lowest;
    int typeLength = 0;
    const quint64 type = varintAt(record + length, end, typeLength);
    const uchar *value = record + headerSize;
    static constexpr int IntegerBytes[] = {0, 1, 2, 3, 4, 6, 8};
    if (typeLength == 0 || type == 0)
        return Lowest;
    if (type == 8 || type == 9)
        return qint64(type - 8);
    if (type >= 10)
        return Highest;
    const int bytes = type == 7 ? 8 : IntegerBytes[type];
    if (value + bytes > end)
        return Lowest;
    quint64 raw = 0;
    for (int i = 0; i < bytes; ++i)
        raw = (raw << 8) | value[i];
    if (type == 7) {
        double real;
        std::memcpy(&real, &raw, sizeof real);
        return real < -9.2e18 ? Lowest : real > 9.2e18 ? Highest : qint64(std::floor(real));
    }
    // Sign-extended from its bytes.
    const int unused = 64 - 8 * bytes;
    return qint64(raw << unused) >> unused;
}

// The children of a b-tree page that may hold keys in [from, to] (a table's row keys, an
// index's first column), by page number; none for a leaf or a page that is not a b-tree's
// interior page.
std::vector<quint32> childrenInRange(const QByteArray &page, qint64 from, qint64 to)
{
    const auto *d = reinterpret_cast<const uchar *>(page.constData());
    const uchar *end = d + page.size();
    constexpr int at = 0; // the page's header (page 1, the schema's, is not read here)
    if (page.size() < at + 12)
        return {};
    const uchar type = d[at];
    if (type != 2 && type != 5) // interior index and table pages
        return {};
    const int cells = int(bigEndianAt(d + at + 3, 2));
    std::vector<quint32> children;
    qint64 before = std::numeric_limits<qint64>::min();
    for (int i = 0; i < cells; ++i) {
        const int cell = int(bigEndianAt(d + at + 12 + 2 * i, 2));
        if (cell + 5 > page.size())
            return {};
        const quint32 child = bigEndianAt(d + cell, 4);
        int length = 0;
        qint64 key;
        if (type == 5) {
            key = qint64(varintAt(d + cell + 4, end, length));
        } else {
            varintAt(d + cell + 4, end, length); // the entry's size
            key = firstColumnKey(d + cell + 4 + length, end);
        }
        // The child holds the keys from the cell before (an index's entries equal to it
        // too) to this cell's.
        if (key >= from && before <= to)
            children.push_back(child);
        before = key;
        if (before > to)
            return children;
    }
    if (before <= to)
        children.push_back(bigEndianAt(d + at + 8, 4));
    return children;
}

// How an index entry's first column stands to the texts: -1 before every text (a null or a
// number), 1 after them (a blob), 0 a text, given in `text`.
int firstColumnText(const uchar *record, const uchar *end, QByteArray &text)
{
    int length = 0;
    const quint64 headerSize = varintAt(record, end, length);
    if (length == 0)
        return -1;
    int typeLength = 0;
    const quint64 type = varintAt(record + length, end, typeLength);
    if (typeLength == 0 || type < 12)
        return -1;
    if (type % 2 == 0)
        return 1;
    const uchar *value = record + headerSize;
    const qint64 bytes = qint64((type - 13) / 2);
    // An entry longer than the page's part of it: what the page holds of the text.
    text = QByteArray(reinterpret_cast<const char *>(value),
                      int(std::clamp<qint64>(end - value, 0, bytes)));
    return 0;
}

// The children of an index's interior page that may hold entries whose first column is a
// text in [from, to) (an empty `to`: past every text), as childrenInRange for numbers; where
// `noCase`, the texts compared with their ASCII capitals made small, as NOCASE does.
std::vector<quint32> childrenInTextRange(const QByteArray &page, const QByteArray &givenFrom,
                                         const QByteArray &givenTo, bool noCase)
{
    const QByteArray from = noCase ? givenFrom.toLower() : givenFrom;
    const QByteArray to = noCase ? givenTo.toLower() : givenTo;
    const auto *d = reinterpret_cast<const uchar *>(page.constData());
    const uchar *end = d + page.size();
    if (page.size() < 12 || d[0] != 2) // an index's interior page
        return {};
    const int cells = int(bigEndianAt(d + 3, 2));
    // Where a key stands to the range: -1 before it, 0 in it, 1 past it.
    const auto place = [&](const uchar *record) {
        QByteArray text;
        const int kind = firstColumnText(record, end, text);
        if (kind != 0)
            return kind;
        if (noCase)
            text = text.toLower();
        return text < from ? -1 : to.isEmpty() || text < to ? 0 : 1;
    };
    std::vector<quint32> children;
    int before = -1;
    for (int i = 0; i < cells; ++i) {
        const int cell = int(bigEndianAt(d + 12 + 2 * i, 2));
        if (cell + 5 > page.size())
            return {};
        const quint32 child = bigEndianAt(d + cell, 4);
        int length = 0;
        varintAt(d + cell + 4, end, length); // the entry's size
        const int key = place(d + cell + 4 + length);
        // The child holds the entries from the cell before to this cell's.
        if (key >= 0 && before <= 0)
            children.push_back(child);
        before = key;
        if (before > 0)
            return children;
    }
    if (before <= 0)
        children.push_back(bigEndianAt(d + 8, 4));
    return children;
}

} // namespace
} // namespace watch

int readAheadKeys(sqlite3 *db, const std::vector<std::pair<QByteArray, QByteArray>> &trees,
                  qint64 from, qint64 to, int mostPages, const std::function<void()> &read)
{
    std::vector<TreeKeys> keys;
    if (from <= to) {
        for (const auto &[table, column] : trees)
            keys.push_back({table, column, {{from, to}}, false});
    }
    return readAheadKeys(db, keys, mostPages, read);
}

namespace watch {

// Ends a read transaction begun here.
void endRead(sqlite3 *db)
{
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (sqlite3_get_autocommit(db) == 0)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

namespace {

// The read that a read ahead held together left open, taken to go on under (true) while its
// lock is younger than readsHeldTogetherMs(); an older one is ended.
bool takeReadHeldTogether(sqlite3 *db, WatchedFile *w)
{
    if (!w || !std::exchange(w->heldTogether, false) ||
        sqlite3_txn_state(db, nullptr) != SQLITE_TXN_READ)
        return false;
    if (WaitClock::now() - w->heldTogetherSince <
        std::chrono::milliseconds(readsHeldTogetherMs()))
        return true;
    endRead(db);
    return false;
}

} // namespace
} // namespace watch

namespace {

std::atomic<int> &heldTogetherMs()
{
    static std::atomic<int> ms = ReadsHeldTogetherMs;
    return ms;
}

} // namespace

int readsHeldTogetherMs()
{
    return heldTogetherMs();
}

ReadsHeldTogetherFor::ReadsHeldTogetherFor(int ms)
    : m_before(heldTogetherMs().exchange(ms))
{}

ReadsHeldTogetherFor::~ReadsHeldTogetherFor()
{
    heldTogetherMs() = m_before;
}

void holdReadsTogether(sqlite3 *db, bool open)
{
    WatchedFile *w = watchedAlready(db);
    if (!w || (!open && w->togetherScopes == 0))
        return;
    if (!open && w->togetherScopes == 1)
        endReadHeldTogether(db);
    w->togetherScopes += open ? 1 : -1;
    togetherScopesOpen += open ? 1 : -1;
}

void endReadHeldTogether(sqlite3 *db)
{
    if (togetherScopesOpen.load(std::memory_order_relaxed) == 0)
        return;
    WatchedFile *w = watchedAlready(db);
    if (w && std::exchange(w->heldTogether, false) &&
        sqlite3_txn_state(db, nullptr) == SQLITE_TXN_READ)
        endRead(db);
}

bool keepReadHeldTogether(sqlite3 *db)
{
    WatchedFile *w = watchedAlready(db);
    if (!takeReadHeldTogether(db, w))
        return false;
    w->heldTogether = true;
    return true;
}

int readAheadKeys(sqlite3 *db, std::vector<TreeKeys> trees, int mostPages,
                  const std::function<void()> &read)
{
    for (TreeKeys &tree : trees) {
        std::erase_if(tree.ranges, [](const auto &range) { return range.first > range.second; });
        std::erase_if(tree.textRanges, [](const auto &range) {
            return !range.second.isEmpty() && !(range.first < range.second);
        });
    }
    std::erase_if(trees, [](const TreeKeys &tree) {
        return !tree.ends && tree.ranges.empty() && tree.textRanges.empty();
    });
    WatchedFile *w = watched(db);
    // The read that the read ahead before left open, in a scope of reads held together: this
    // one goes on under its lock (no commit has come since) while it is young.
    const bool together = takeReadHeldTogether(db, w);
    // SQLite's shared lock, as for a write's pages, held to the read's end: no other
    // connection commits meanwhile. Inside a transaction of its own that holds the write
    // lock, no other connection commits either: its writes held back go first, so that the
    // file has what the pages fetched are read from.
    const int state = sqlite3_txn_state(db, nullptr);
    const bool underWrite = state == SQLITE_TXN_WRITE;
    // Under its own write lock a write has fetched its trees' ends already, or walks them
    // from its statements: a read inside it fetches none, nor anything kept for it.
    if (underWrite)
        std::erase_if(trees, [](const TreeKeys &tree) { return tree.kept(); });
    // In a scope of reads held together the read transaction stays open for the next read
    // ahead; a failure ends it.
    const auto end = [db, w, underWrite](bool failed) {
        if (underWrite)
            return;
        if (!failed && w && w->togetherScopes > 0 &&
            sqlite3_txn_state(db, nullptr) == SQLITE_TXN_READ) {
            w->heldTogether = true;
            return;
        }
        endRead(db);
    };
    // The trees' ends (and the ways to keys kept for the save) fetched are kept as pages the
    // reads went through, the latest, so that the next write fetches them with the others as
    // it takes the write lock.
    const auto keepEnds = [w] {
        if (!w || w->pageSize == 0)
            return;
        for (const qint64 offset : std::exchange(w->endsFetched, {})) {
            if (const char *page = w->aheadAt(w->pageSize, offset))
                w->remember(page, w->pageSize, offset);
        }
    };
    const auto readOnly = [&] {
        try {
            if (read)
                read();
        } catch (...) {
            end(true);
            throw;
        }
        keepEnds();
        end(false);
    };
    if (!w || !w->slow() || trees.empty() ||
        (state != SQLITE_TXN_NONE && !underWrite && !together) ||
        (underWrite  ? w->send(mainFileOf(db)) != SQLITE_OK
         : !together ? sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
                     : false)) {
        if (together)
            readOnly();
        else if (read)
            read();
        return 0;
    }
    // Whatever ends the fetch before the read (an answer that throws while the pages are on
    // their way) ends the read transaction begun or taken here with it.
    auto unfinished = qScopeGuard([&] {
        w->toReadAtLock.clear();
        end(true);
    });
    int fetched = 0;
    // A read that takes a lock of its own: the roots of the trees it walks, when known, are
    // read beside the looks SQLite makes as it takes the lock, not in a round trip after them.
    if (!together && !underWrite && w->pageSize >= 512 && w->rootsVersion >= 0) {
        for (const TreeKeys &tree : trees) {
            for (const auto &[key, roots] : w->roots) {
                if (key.first != tree.table || key.second != tree.column)
                    continue;
                for (const quint32 root : roots)
                    w->toReadAtLock.push_back(qint64(root - 1) * w->pageSize);
            }
        }
        std::sort(w->toReadAtLock.begin(), w->toReadAtLock.end());
        w->toReadAtLock.erase(std::unique(w->toReadAtLock.begin(), w->toReadAtLock.end()),
                              w->toReadAtLock.end());
        if (w->toReadAtLock.size() > ReadsUnderWay / 2)
            w->toReadAtLock.resize(ReadsUnderWay / 2);
    }
    // Under the lock the structure's version, and the page size, come without a request of
    // their own.
    const int version = numberOf(db, "PRAGMA schema_version");
    w->toReadAtLock.clear();
    const int pageSize = numberOf(db, "PRAGMA page_size");
    if (!together && !underWrite)
        w->heldTogetherSince = WaitClock::now();
    if (version != w->rootsVersion) {
        w->roots.clear();
        w->walkedBelow.clear();
        w->rootsVersion = version;
    }
    // Roots not looked up yet are found in the file's structure: when another connection's
    // change took SQLite's copies of its pages, they come side by side first, not one request
    // a page as the look-up walks them.
    // (A table whose trees were learned for the writes, of this version, needs no look.)
    const bool rootsToFind = w->changedAtLock && std::any_of(trees.begin(), trees.end(), [&](const TreeKeys &t) {
        const std::pair<QByteArray, QByteArray> tree{t.table, t.column};
        return std::none_of(w->roots.begin(), w->roots.end(),
                            [&](const auto &root) { return root.first == tree; }) &&
               !(w->treesVersion == version && tableTreesOf(w, t.table));
    });
    if (rootsToFind && pageSize >= 512 && w->level >= SQLITE_LOCK_SHARED &&
        (w->pageSize == 0 || w->pageSize == pageSize)) {
        w->pageSize = pageSize;
        fetchStructure(w, mainFileOf(db), pageSize);
    }
    std::vector<std::pair<quint32, size_t>> level;
    // The roots of the indexes of a table read by its row ids: fetched beside its own walk,
    // not walked (no key of theirs is given).
    std::vector<quint32> indexRoots;
    for (size_t t = 0; t < trees.size(); ++t) {
        const std::pair<QByteArray, QByteArray> tree{trees[t].table, trees[t].column};
        auto known = std::find_if(w->roots.begin(), w->roots.end(),
                                  [&](const auto &root) { return root.first == tree; });
        // The tables' trees learned for the writes, of this version of the structure, tell
        // them without a look at the structure (a request a page of it over a slow link).
        const TableTrees *learned =
            (known == w->roots.end() || trees[t].ends) && w->treesVersion == version
                ? tableTreesOf(w, tree.first)
                : nullptr;
        if (trees[t].ends) {
            // Every tree of the table, as learned for the writes; none before that.
            for (size_t each = 0; learned && each < learned->trees.size(); ++each) {
                if (learned->trees[each].root > 1)
                    level.emplace_back(learned->trees[each].root, t);
            }
            continue;
        }
        if (known == w->roots.end() && learned) {
            const QByteArray column = tree.second.toLower();
            // A table's rows by their row ids: its own tree and every index's, any of which
            // SQLite may read them through (a list of one column reads the smallest index
            // that holds it).
            const bool byRowId = column.isEmpty();
            std::vector<quint32> found;
            for (const TableTree &t : learned->trees) {
                const bool own = &t == &learned->trees.front();
                if (t.root > 1 &&
                    (byRowId || (own ? column == learned->rowKey
                                     : !t.columns.empty() && t.columns.front() == column)))
                    found.push_back(t.root);
            }
            known = w->roots.insert(w->roots.end(), {tree, std::move(found)});
        } else if (known == w->roots.end()) {
            // A table's own root when the column is its row key, and those of the table's
            // indexes whose first column it is; with no column (its rows by their row ids),
            // its own and every index's.
            std::vector<quint32> found;
            sqlite3_stmt *roots = nullptr;
            if (sqlite3_prepare_v2(
                    db,
                    "SELECT rootpage FROM sqlite_schema WHERE type = 'table' AND name = ?1 "
                    "COLLATE NOCASE AND (?2 = '' OR ((SELECT count(*) FROM pragma_table_info(?1) "
                    "WHERE pk > 0) = 1 AND EXISTS (SELECT 1 FROM pragma_table_info(?1) WHERE pk = "
                    "1 AND name = ?2 COLLATE NOCASE AND upper(type) = 'INTEGER'))) "
                    // Each index's columns looked up once, not once a row of the structure.
                    "UNION ALL SELECT s.rootpage FROM pragma_index_list(?1) AS i CROSS JOIN "
                    "pragma_index_info(i.name) AS c CROSS JOIN sqlite_schema AS s WHERE s.name "
                    "= i.name AND c.seqno = 0 AND (?2 = '' OR c.name = ?2 COLLATE NOCASE)",
                    -1, &roots, nullptr) == SQLITE_OK) {
                const QByteArray &table = tree.first, &column = tree.second;
                sqlite3_bind_text(roots, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(roots, 2, column.constData(), int(column.size()),
                                  SQLITE_TRANSIENT);
                while (sqlite3_step(roots) == SQLITE_ROW) {
                    if (const sqlite3_int64 root = sqlite3_column_int64(roots, 0); root > 1)
                        found.push_back(quint32(root));
                }
            }
            sqlite3_finalize(roots);
            known = w->roots.insert(w->roots.end(), {tree, std::move(found)});
        }
        for (size_t r = 0; r < known->second.size(); ++r) {
            // By row ids: the table's own root first, then its indexes'.
            if (tree.second.isEmpty() && r > 0)
                indexRoots.push_back(known->second[r]);
            else
                level.emplace_back(known->second[r], t);
        }
    }
    if (!indexRoots.empty()) {
        trees.push_back({});
        for (const quint32 root : indexRoots)
            level.emplace_back(root, trees.size() - 1);
    }
    // Under a read held together the pages kept since its lock was taken are the file's
    // still, as under the write lock: the pages fetched join them.
    if (!level.empty() && pageSize >= 512 && w->level >= SQLITE_LOCK_SHARED) {
        fetched = w->fetchKeyRange(mainFileOf(db), std::move(level), pageSize, trees,
                                   size_t(std::max(mostPages, 1)), underWrite || together);
        if (together)
            w->forRead = true;
    }
    unfinished.dismiss();
    readOnly();
    return fetched;
}

} // namespace jet::detail

