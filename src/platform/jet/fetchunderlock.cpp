// The pages kept beside the file over a slow link, with the file's change counter as they
// were read, and their fetch under the lock: a write's pages read ahead before its write lock,
// side by side, fetched again at its lock when another committed meanwhile; a read's inner
// pages fetched beside the looks of its first lock.
//
// Keeps: a page served from those kept is the file's as it is under the lock held (checked
// by the change counter under that lock); a page the connection writes is dropped.
//
// Proved by ConnectionTest's AWriteOverASlowLinkReadsItsPagesBeforeItTakesTheWriteLock,
// AWriteFetchesItsPagesSideBySideWhenAnotherCommittedBeforeItsLock,
// AWriteFetchesTheNewPagesOfItsTreesSideBySide,
// AConnectionsFirstSaveFetchesWhatItsReadsWentThroughSideBySide,
// AReadAfterAnothersCommitOverASlowLinkFetchesTheInnerPagesOfItsLastTreesBesideItsLooks and
// AReadAfterAnothersCommitOverASlowLinkTakesItsHeaderAndStructureSideBySide.

#include "watchedfile.h"
#include "lockwaits.h"

#include "writepaths.h"

#include <QByteArray>
#include <QtEndian>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <ranges>
#include <thread>
#include <unordered_map>
#include <vector>

namespace jet::detail {

using namespace watch;

namespace watch {

void WatchedFile::dropPages()
{
    pages.clear();
    ahead = false;
    toCheck = false;
}

void WatchedFile::forgetSeen()
{
    seen.clear();
    seenValid = false;
}

void WatchedFile::see(const void *bytes, int amount, qint64 offset)
{
    if (counterToSee && offset <= CounterAt && offset + amount >= CounterAt + CounterBytes) {
        counterToSee = false;
        const char *now = static_cast<const char *>(bytes) + (CounterAt - offset);
        changedAtLock = !seenValid || std::memcmp(now, seenCounter, CounterBytes) != 0;
        if (changedAtLock) {
            seen.clear();
            std::memcpy(seenCounter, now, CounterBytes);
            seenValid = true;
        }
    }
    // Kept over a slow link only, where a read saved is worth the copy.
    if (!seenValid || counterToSee || !slow() || amount < 512 ||
        (amount & (amount - 1)) != 0 || offset % amount != 0)
        return;
    if (seen.size() < MostSeen || seen.contains(offset))
        seen[offset] = QByteArray(static_cast<const char *>(bytes), amount);
}

const char *WatchedFile::aheadAt(int amount, qint64 offset) const
{
    if (!ahead || pageSize == 0)
        return nullptr;
    const qint64 page = offset - offset % pageSize;
    const auto found = pages.find(page);
    if (found == pages.end() || offset + amount > page + found->second.size())
        return nullptr;
    return found->second.constData() + (offset - page);
}

const char *WatchedFile::seenAt(int amount, qint64 offset) const
{
    if (!seenValid || counterToSee || level < SQLITE_LOCK_SHARED || pageSize == 0)
        return nullptr;
    const qint64 page = offset - offset % pageSize;
    const auto found = seen.find(page);
    if (found == seen.end() || offset + amount > page + found->second.size())
        return nullptr;
    return found->second.constData() + (offset - page);
}

bool WatchedFile::innerPage(const void *bytes, int amount, qint64 offset)
{
    const auto *b = static_cast<const uchar *>(bytes);
    const int header = offset == 0 ? 100 : 0;
    return amount > header && (b[header] == 2 || b[header] == 5);
}

bool WatchedFile::leafPage(const void *bytes, int amount, qint64 offset)
{
    const auto *b = static_cast<const uchar *>(bytes);
    const int header = offset == 0 ? 100 : 0;
    return amount > header && (b[header] == 10 || b[header] == 13);
}

void WatchedFile::remember(const void *bytes, int amount, sqlite3_int64 offset)
{
    // Whole pages only (SQLite reads a few header bytes on their own too).
    if (level < SQLITE_LOCK_SHARED || amount < 512 || (amount & (amount - 1)) != 0 ||
        offset % amount != 0)
        return;
    pageSize = amount;
    if (level < SQLITE_LOCK_RESERVED) {
        if (!slow() || offset == 0)
            return;
        const bool inner = innerPage(bytes, amount, offset);
        if (inner) {
            std::erase(recentInner, offset);
            recentInner.push_back(offset);
            if (recentInner.size() > MostInnerAtLock)
                recentInner.pop_front();
        }
        std::deque<qint64> &read = inner ? readInner : readLeaves;
        std::erase(read, offset);
        read.push_back(offset);
        if (read.size() > (inner ? MostReadInner : MostReadLeaves))
            read.pop_front();
        if (!inner)
            return;
        if (known.size() < 2 * MostPagesAhead || known.contains(offset))
            known[offset] = QByteArray(static_cast<const char *>(bytes), amount);
        return;
    }
    if (writeReads.size() < MostPagesAhead &&
        std::find(writeReads.begin(), writeReads.end(), offset) == writeReads.end())
        writeReads.push_back(offset);
    if (slow() && (known.size() < 2 * MostPagesAhead || known.contains(offset)))
        known[offset] = QByteArray(static_cast<const char *>(bytes), amount);
}

void WatchedFile::innerAtLock(std::vector<qint64> &more) const
{
    if (announced || pageSize == 0)
        return;
    const auto add = [&](qint64 offset) {
        if (offset > 0 && more.size() < MostInnerAtLock &&
            std::find(more.begin(), more.end(), offset) == more.end())
            more.push_back(offset);
    };
    for (auto inner = recentInner.rbegin(); inner != recentInner.rend(); ++inner)
        add(*inner);
    if (lastWrites.empty())
        return;
    std::vector<qint64> leaves;
    for (const qint64 offset : lastWrites.back()) {
        const auto page = known.find(offset);
        if (page == known.end())
            continue;
        if (innerPage(page->second.constData(), int(page->second.size()), offset))
            add(offset);
        else if (leafPage(page->second.constData(), int(page->second.size()), offset))
            leaves.push_back(offset);
    }
    // The leaves of a small change too: the row a window writes is read again at once (a
    // recordset's row taken up after the statement that changed it), and its leaf would
    // otherwise be a round trip after the looks. Not a long write's many.
    if (leaves.size() <= MostLastWriteLeavesAtLock) {
        for (const qint64 offset : leaves)
            add(offset);
    }
}

bool WatchedFile::keptOutOfDate() const
{
    return pages.empty() ||
           (counterAnnounced && *counterAnnounced != qFromBigEndian<quint32>(counter));
}

void WatchedFile::lookAhead(sqlite3_file *f)
{
    if (!slow() || !looksBelow || journalName.empty())
        return;
    forgetLooks();
    LookAhead journal{this, journalName, SQLITE_OK, 0};
    LookAhead wal{this, walName, SQLITE_OK, 0};
    // The first page whole once its size is known, else the counter's bytes alone.
    const bool wholePage = pageSize >= 512;
    QByteArray first(wholePage ? pageSize : CounterBytes, Qt::Uninitialized);
    int counterRc = SQLITE_OK;
    std::vector<qint64> more =
        wholePage ? std::exchange(toReadAtLock, {}) : std::vector<qint64>();
    if (wholePage)
        innerAtLock(more);
    // A write announced whose pages kept are known out of date: the pages it last knew on
    // its trees' paths (the roots, the inner pages and the leaves its last writes and the
    // reads since went through) come here too, beside the looks, rather than in a round
    // trip of their own once the counter tells that another connection committed: under
    // this lock the file does not change, and only what moved since is fetched after them
    // (fetchPages). No more than a write's fetch reads (MostPagesAhead).
    if (wholePage && announced && wantsPages() && keptOutOfDate()) {
        for (const qint64 page : wantedPages()) {
            if (page > 0 && std::find(more.begin(), more.end(), page) == more.end())
                more.push_back(page);
        }
    }
    std::vector<QByteArray> morePages(more.size(), QByteArray(pageSize, Qt::Uninitialized));
    const size_t looks = walName.empty() ? 2 : 3;
    allAtOnce(looks + more.size(), [&](size_t i) {
        if (i == 0)
            journal.rc = looksBelow->xAccess(looksBelow, journal.name.c_str(),
                                             SQLITE_ACCESS_EXISTS, &journal.found);
        else if (i == 1)
            counterRc =
                below->xRead(f, first.data(), int(first.size()), wholePage ? 0 : CounterAt);
        else if (i == 2 && looks == 3)
            wal.rc = looksBelow->xAccess(looksBelow, wal.name.c_str(), SQLITE_ACCESS_EXISTS,
                                         &wal.found);
        else if (below->xRead(f, morePages[i - looks].data(), pageSize, more[i - looks]) !=
                 SQLITE_OK)
            morePages[i - looks].clear();
    });
    counterAhead = counterRc == SQLITE_OK && journal.rc == SQLITE_OK && journal.found == 0;
    if (counterAhead) {
        std::memcpy(counterAheadBytes, first.constData() + (wholePage ? CounterAt : 0),
                    CounterBytes);
        // A write-ahead log there would hold the pages of the file's later commits.
        if (wholePage && (walName.empty() || (wal.rc == SQLITE_OK && wal.found == 0))) {
            firstPageAhead = std::move(first);
            for (size_t i = 0; i < more.size(); ++i) {
                if (morePages[i].size() == pageSize)
                    readAtLock.emplace(more[i], std::move(morePages[i]));
            }
        }
    }
    looksAhead.push_back(std::move(journal));
    if (!walName.empty())
        looksAhead.push_back(std::move(wal));
}

void WatchedFile::firstPageRead(sqlite3_file *f, const void *bytes, int amount)
{
    if (level < SQLITE_LOCK_SHARED || amount < StructureVersionAt + 4)
        return;
    const qint64 version =
        qFromBigEndian<quint32>(static_cast<const char *>(bytes) + StructureVersionAt);
    const bool changed = structureVersion >= 0 && version != structureVersion;
    structureVersion = version;
    structureVersionCounter = qFromBigEndian<quint32>(static_cast<const char *>(bytes) + CounterAt);
    if (changed && amount == pageSize)
        structureSeen(f, QByteArray(static_cast<const char *>(bytes), amount));
}

void WatchedFile::structureSeen(sqlite3_file *f, QByteArray first)
{
    if (!slow() || !seenValid || counterToSee || level < SQLITE_LOCK_SHARED || pageSize < 512)
        return;
    if (first.isEmpty()) {
        if (firstPageAhead.size() == pageSize)
            first = firstPageAhead;
        else if (const char *had = seenAt(pageSize, 0))
            first = QByteArray(had, pageSize);
    }
    if (first.size() != pageSize)
        return;
    std::vector<qint64> wanted = childrenOf(0, first);
    for (int depth = 1; depth < 3 && !wanted.empty(); ++depth) {
        std::vector<qint64> missing;
        for (const qint64 offset : wanted) {
            if (!seen.contains(offset) && missing.size() < ReadsUnderWay)
                missing.push_back(offset);
        }
        std::vector<QByteArray> read;
        if (!missing.empty())
            read = readAll(f, missing);
        std::vector<qint64> next;
        for (const qint64 offset : wanted) {
            const auto kept = seen.find(offset);
            const auto at = std::find(missing.begin(), missing.end(), offset);
            const QByteArray page = kept != seen.end()    ? kept->second
                                    : at != missing.end() ? read[size_t(at - missing.begin())]
                                                          : QByteArray();
            if (page.size() != pageSize)
                continue;
            seen.emplace(offset, page);
            for (const qint64 child : childrenOf(offset, page))
                next.push_back(child);
        }
        wanted = std::move(next);
    }
}

void WatchedFile::forgetLooks()
{
    counterAhead = false;
    firstPageAhead.clear();
    readAtLock.clear();
    std::erase_if(looksAhead, [this](const LookAhead &look) { return look.owner == this; });
}

QByteArray WatchedFile::firstPageNow() const
{
    if (pageSize < 512)
        return {};
    if (const char *page = seenAt(pageSize, 0))
        return QByteArray(page, pageSize);
    if (const char *page = aheadAt(pageSize, 0))
        return QByteArray(page, pageSize);
    if (firstPageAhead.size() == pageSize)
        return firstPageAhead;
    return {};
}

bool WatchedFile::wantsPages() const
{
    return !lastWrites.empty() || !readInner.empty() || !readLeaves.empty();
}

std::vector<qint64> WatchedFile::wantedPages() const
{
    std::vector<qint64> wanted{0}; // the header's page, for its counter
    const auto want = [&wanted](const auto &pages) {
        for (const qint64 page : pages) {
            if (wanted.size() < MostPagesAhead &&
                std::find(wanted.begin(), wanted.end(), page) == wanted.end())
                wanted.push_back(page);
        }
    };
    // The table of counters, which every new row of a table keyed by it changes.
    if (countersRoot > 0 && pageSize > 0 && treesVersion >= 0)
        want(std::vector<qint64>{qint64(countersRoot - 1) * pageSize});
    for (auto write = lastWrites.rbegin(); write != lastWrites.rend(); ++write)
        want(*write);
    want(std::ranges::reverse_view(readInner));
    want(std::ranges::reverse_view(readLeaves));
    want(rootsOfTablesRead());
    return wanted;
}

std::vector<qint64> WatchedFile::rootsOfTablesRead() const
{
    std::vector<qint64> roots;
    if (pageSize == 0 || treesVersion < 0 || (readInner.empty() && readLeaves.empty()))
        return roots;
    const auto wasRead = [this](qint64 place) {
        return std::find(readInner.begin(), readInner.end(), place) != readInner.end() ||
               std::find(readLeaves.begin(), readLeaves.end(), place) != readLeaves.end();
    };
    const auto placeOf = [this](quint32 root) { return qint64(root - 1) * pageSize; };
    for (const TableTrees &table : tables) {
        if (std::none_of(table.trees.begin(), table.trees.end(),
                         [&](const TableTree &tree) { return wasRead(placeOf(tree.root)); }))
            continue;
        for (const TableTree &tree : table.trees) {
            if (!wasRead(placeOf(tree.root)))
                roots.push_back(placeOf(tree.root));
        }
    }
    return roots;
}

std::vector<qint64> WatchedFile::childrenOf(qint64 offset, const QByteArray &page) const
{
    const auto *bytes = reinterpret_cast<const uchar *>(page.constData());
    const qint64 size = page.size();
    const qint64 header = offset == 0 ? 100 : 0; // the file's header comes first on page 1
    if (size != pageSize || header + 12 > size || (bytes[header] != 2 && bytes[header] != 5))
        return {};
    const auto pageAt = [&](qint64 at) {
        return (qint64(qFromBigEndian<quint32>(bytes + at)) - 1) * pageSize;
    };
    const int cells = qFromBigEndian<quint16>(bytes + header + 3);
    if (header + 12 + 2 * qint64(cells) > size)
        return {};
    std::vector<qint64> children{pageAt(header + 8)}; // the right-most one
    for (int i = 0; i < cells; ++i) {
        const qint64 cell = qFromBigEndian<quint16>(bytes + header + 12 + 2 * i);
        if (cell + 4 <= size)
            children.push_back(pageAt(cell));
    }
    std::erase_if(children, [](qint64 child) { return child < 0; });
    return children;
}

std::vector<qint64> WatchedFile::newChildren() const
{
    constexpr size_t MostNew = 2 * ReadsUnderWay;
    std::vector<qint64> found;
    for (const auto &[offset, page] : pages) {
        const auto was = known.find(offset);
        if (was == known.end())
            continue;
        const std::vector<qint64> before = childrenOf(offset, was->second);
        for (const qint64 child : childrenOf(offset, page)) {
            if (found.size() < MostNew && !pages.contains(child) &&
                std::find(before.begin(), before.end(), child) == before.end() &&
                std::find(found.begin(), found.end(), child) == found.end())
                found.push_back(child);
        }
    }
    return found;
}

std::vector<QByteArray> WatchedFile::readAll(sqlite3_file *f, const std::vector<qint64> &wanted)
{
    std::vector<QByteArray> read(wanted.size(), QByteArray(pageSize, Qt::Uninitialized));
    const auto stepping = [this] {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    sqlite3_file *journal = journalToOpen();
    allAtOnce(
        wanted.size() + (journal ? 1 : 0),
        [&](size_t i) {
            if (i == wanted.size()) {
                HeldJournal::opened(journal);
                return;
            }
            // Timed as SQLite's own reads are: a connection whose first reads are these
            // (its structure fetched at its open) knows its link by them.
            const WaitClock::time_point asked = WaitClock::now();
            if (below->xRead(f, read[i].data(), pageSize, wanted[i]) != SQLITE_OK)
                read[i].clear();
            readTime.took(WaitClock::now() - asked);
        },
        stepping);
    return read;
}

std::vector<QByteArray> WatchedFile::readUnderLock(sqlite3_file *f, const std::vector<qint64> &wanted)
{
    std::vector<QByteArray> read(wanted.size());
    std::vector<qint64> missing;
    std::vector<size_t> missingAt;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] == 0 && firstPageAhead.size() == pageSize) {
            read[i] = firstPageAhead;
        } else if (const auto atLock = readAtLock.find(wanted[i]); atLock != readAtLock.end()) {
            read[i] = atLock->second;
        } else {
            missing.push_back(wanted[i]);
            missingAt.push_back(i);
        }
    }
    if (!missing.empty()) {
        std::vector<QByteArray> more = readAll(f, missing);
        for (size_t j = 0; j < missing.size(); ++j)
            read[missingAt[j]] = std::move(more[j]);
    }
    return read;
}

std::optional<std::pair<qint64, QByteArray>> WatchedFile::heldParentOf(qint64 offset) const
{
    const auto pointsTo = [&](qint64 at, const QByteArray &page) {
        const std::vector<qint64> children = childrenOf(at, page);
        return std::find(children.begin(), children.end(), offset) != children.end();
    };
    for (const auto &[at, page] : pages) {
        if (innerPage(page.constData(), int(page.size()), at) && pointsTo(at, page))
            return std::pair{at, page};
    }
    if (seenValid && !counterToSee) {
        for (const auto &[at, page] : seen) {
            if (innerPage(page.constData(), int(page.size()), at) && pointsTo(at, page))
                return std::pair{at, page};
        }
    }
    return std::nullopt;
}

bool WatchedFile::pageHeld(qint64 offset) const
{
    return pages.contains(offset) || (seenValid && !counterToSee && seen.contains(offset));
}

std::vector<qint64> WatchedFile::splitNeighboursAhead(const std::vector<qint64> &besides, size_t most) const
{
    std::vector<qint64> found;
    std::vector<qint64> full;
    for (const auto &[offset, page] : pages) {
        if (full.size() < most && likeEntryOverflowsLeaf(page, offset == 0 ? 100 : 0))
            full.push_back(offset);
    }
    if (full.empty())
        return found;
    // Each full leaf's parent among the inner pages held, looked for once.
    std::unordered_map<qint64, qint64> parentOf;
    for (const auto &[at, page] : pages) {
        if (!innerPage(page.constData(), int(page.size()), at))
            continue;
        for (const qint64 child : childrenOf(at, page)) {
            if (std::find(full.begin(), full.end(), child) != full.end())
                parentOf.emplace(child, at);
        }
    }
    for (const qint64 offset : full) {
        const auto parent = parentOf.find(offset);
        if (parent == parentOf.end())
            continue;
        for (const quint32 neighbour :
             splitNeighbours(pages.at(parent->second), parent->second == 0 ? 100 : 0,
                             quint32(offset / pageSize + 1))) {
            const qint64 place = qint64(neighbour - 1) * pageSize;
            if (neighbour > 0 && found.size() < most && !pageHeld(place) &&
                std::find(besides.begin(), besides.end(), place) == besides.end() &&
                std::find(found.begin(), found.end(), place) == found.end())
                found.push_back(place);
        }
    }
    return found;
}

std::vector<qint64> WatchedFile::neighboursToReadWith(qint64 offset) const
{
    constexpr qint64 Around = 2;
    if (level < SQLITE_LOCK_RESERVED || !ahead || !slow() || pageSize == 0 ||
        offset % pageSize != 0 || offset == 0)
        return {};
    const auto parent = heldParentOf(offset);
    if (!parent)
        return {};
    // The children in their order: the cells' left children, then the right-most.
    std::vector<quint32> children = allChildren(parent->second, parent->first == 0 ? 100 : 0);
    if (children.empty())
        return {};
    std::rotate(children.begin(), children.begin() + 1, children.end());
    const auto at = std::find(children.begin(), children.end(), quint32(offset / pageSize + 1));
    if (at == children.end())
        return {};
    const qint64 i = at - children.begin();
    const qint64 last = qint64(children.size()) - 1;
    const auto placeOf = [this](quint32 page) { return qint64(page - 1) * pageSize; };
    bool besideRead = false;
    std::vector<qint64> around;
    for (qint64 j = std::max<qint64>(0, i - Around); j <= std::min(last, i + Around); ++j) {
        const qint64 place = placeOf(children[size_t(j)]);
        if (j == i)
            continue;
        if (pageHeld(place))
            besideRead = besideRead || std::find(writeReads.begin(), writeReads.end(), place) !=
                                           writeReads.end();
        else
            around.push_back(place);
    }
    return besideRead ? around : std::vector<qint64>();
}

void WatchedFile::fetchPages(sqlite3_file *f)
{
    if (pageSize == 0 || !wantsPages())
        return;
    const std::vector<qint64> wanted = wantedPages();
    std::vector<QByteArray> read = readUnderLock(f, wanted);
    dropPages();
    refetch = false;
    forRead = false;
    const bool failed =
        std::any_of(read.begin(), read.end(), [](const QByteArray &p) { return p.isEmpty(); });
    if (failed)
        return;
    std::memcpy(counter, read[0].constData() + CounterAt, CounterBytes);
    for (size_t i = 0; i < wanted.size(); ++i)
        pages.emplace(wanted[i], std::move(read[i]));
    const auto fetchToo = [&](const std::vector<qint64> &more) {
        read = readAll(f, more);
        for (size_t i = 0; i < more.size(); ++i) {
            if (!read[i].isEmpty())
                pages.emplace(more[i], std::move(read[i]));
        }
    };
    const std::vector<qint64> more = newChildren();
    // In a tree that its reads went through and its last writes did not, the write has
    // no pages of its own to go by: where rows go in a tree whose keys grow (its last
    // leaf) is found a level at a time, each level side by side; the first level beside
    // the new pages that the pages of the last writes point to (neither waits for the
    // other).
    {
        std::vector<qint64> level;
        std::vector<qint64> fromRoots(readInner.begin(), readInner.end());
        for (const qint64 root : rootsOfTablesRead())
            fromRoots.push_back(root);
        for (const qint64 offset : fromRoots) {
            if (pages.contains(offset) &&
                std::none_of(lastWrites.begin(), lastWrites.end(), [offset](const auto &write) {
                    return std::find(write.begin(), write.end(), offset) != write.end();
                }))
                level.push_back(offset);
        }
        // Where the connection knows its trees (learned for its writes), each statement
        // walks the trees it writes side by side as it comes: this walk takes no round trip
        // of its own (a table the write only read would cost one a level), its first level
        // going beside the new pages alone.
        const bool statementsWalk = treesVersion >= 0;
        const int mostLevels = statementsWalk ? 1 : MostLevelsDown;
        for (int depth = 0; depth < mostLevels && (!level.empty() || depth == 0); ++depth) {
            std::vector<qint64> next;
            // A right-most child fetched already (the reads ahead fetched the trees' ends)
            // is gone down at once, to where the tree changed since.
            for (size_t i = 0; i < level.size(); ++i) {
                const qint64 offset = level[i];
                const std::vector<qint64> children = childrenOf(offset, pages.at(offset));
                if (!children.empty() && pages.contains(children.front()) &&
                    level.size() < MostPagesAhead &&
                    std::find(level.begin(), level.end(), children.front()) == level.end()) {
                    level.push_back(children.front());
                    continue;
                }
                if (!children.empty() && next.size() < ReadsUnderWay &&
                    !pages.contains(children.front()) &&
                    std::find(next.begin(), next.end(), children.front()) == next.end() &&
                    (depth > 0 || std::find(more.begin(), more.end(), children.front()) == more.end()))
                    next.push_back(children.front());
            }
            if (statementsWalk && more.empty())
                next.clear();
            if (depth == 0 && (!more.empty() || !next.empty())) {
                std::vector<qint64> both = more;
                both.insert(both.end(), next.begin(), next.end());
                // The neighbours of the leaves that the write's entries will split go
                // beside them, not one at a time as SQLite splits each.
                const size_t room = ReadsUnderWay - std::min(ReadsUnderWay, both.size());
                for (const qint64 neighbour : splitNeighboursAhead(both, room))
                    both.push_back(neighbour);
                fetchToo(both);
            } else if (!next.empty()) {
                fetchToo(next);
            }
            if (next.empty())
                break;
            std::erase_if(next, [this](qint64 offset) { return !pages.contains(offset); });
            level = std::move(next);
        }
    }
    for (const auto &[offset, page] : pages)
        known[offset] = page;
    ahead = true;
}

std::unordered_map<qint64, QByteArray> WatchedFile::pagesAt(sqlite3_file *f, std::vector<qint64> wanted)
{
    std::unordered_map<qint64, QByteArray> found;
    const bool seenNow = seenValid && !counterToSee;
    // The pages a write's lock found out of date come first, as they would at the write
    // lock (no other connection commits under this lock).
    if (!ahead && refetch && slow() && wantsPages()) {
        fetchPages(f);
        refetch = false;
    }
    if (!ahead) {
        dropPages();
        if (seenNow) {
            std::memcpy(counter, seenCounter, CounterBytes);
            ahead = true;
        } else {
            wanted.push_back(0);
        }
    }
    std::vector<qint64> missing;
    for (const qint64 offset : wanted) {
        if (const auto kept = pages.find(offset); kept != pages.end())
            found.emplace(offset, kept->second);
        else if (const auto had = seen.find(offset); seenNow && had != seen.end())
            found.emplace(offset, had->second);
        else if (std::find(missing.begin(), missing.end(), offset) == missing.end())
            missing.push_back(offset);
    }
    if (missing.empty())
        return found;
    std::vector<QByteArray> read = readAll(f, missing);
    if (!ahead) {
        const auto header = std::find(missing.begin(), missing.end(), 0);
        const QByteArray &first = read[size_t(header - missing.begin())];
        if (first.size() < CounterAt + CounterBytes)
            return {};
        std::memcpy(counter, first.constData() + CounterAt, CounterBytes);
        ahead = true;
    }
    for (size_t i = 0; i < missing.size(); ++i) {
        if (!read[i].isEmpty()) {
            found.emplace(missing[i], read[i]);
            pages.emplace(missing[i], std::move(read[i]));
        }
    }
    return found;
}

} // namespace watch

void sideBySide(size_t count, const std::function<void(size_t)> &work)
{
    if (count > 0)
        allAtOnce(count, work);
}

SideBySideRun sideBySideRun()
{
    return thisRun;
}

bool willReadAhead(sqlite3 *db)
{
    const WatchedFile *w = watched(db);
    return w && w->wantsPages() && w->pageSize > 0 && w->slow() &&
           sqlite3_txn_state(db, nullptr) == SQLITE_TXN_NONE;
}

void readAheadForWrite(sqlite3 *db, std::optional<quint32> counter)
{
    WatchedFile *w = watched(db);
    if (!willReadAhead(db))
        return;
    w->counterAnnounced = counter;
    // The write comes next: as its first lock is taken, SQLite's look at the file's counter
    // tells whether the pages kept are still the file's; when they are not (or none are
    // kept), they are fetched at once, side by side, under that lock.
    w->announced = true;
}

} // namespace jet::detail

