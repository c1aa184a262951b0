#pragma once

// What the files of the watch of a connection's main file share (lockwaits.cpp,
// heldwrites.cpp, fetchunderlock.cpp, readahead.cpp, writetrees.cpp): the watched file's
// state, the writes held back, the trees a write goes through. Internal to the engine:
// callers use lockwaits.h.

#include "lockwaits.h"
#include "linktime.h"
#include "vfsover.h"

#include "answering.h"
#include "writepaths.h"

#include <QByteArray>
#include <QtEndian>
#include <sqlite3.h>

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <ranges>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace jet::detail::watch {

using WaitClock = std::chrono::steady_clock;

// The scopes of reads held together open on any connection (holdReadsTogether): while there
// are none, a statement has no read to end and asks nothing more.
inline std::atomic<int> togetherScopesOpen{0};

// The writes whose pages are read ahead (their union, the latest first), and the most pages
// read ahead: a long write (a program copied over the link) is not read again whole before
// each save after it.
constexpr size_t RememberedWrites = 4;
constexpr size_t MostPagesAhead = 256;
// The most pages kept as SQLite last read or wrote them (about its own cache's size).
constexpr size_t MostSeen = 512;
// Requests under way together while the pages are read ahead or fetched under the lock.
constexpr size_t ReadsUnderWay = 64;
// The most inner pages, and the most leaves, of its reads since its last write that a
// connection's write fetches.
constexpr size_t MostReadInner = 3 * ReadsUnderWay / 2;
constexpr size_t MostReadLeaves = ReadsUnderWay / 2;
// The most pages below a tree's root a read ahead keeps in mind for the next one's walk.
constexpr size_t MostWalkedBelow = ReadsUnderWay;
// The most inner pages of its recent reads and last write a read's lock fetches beside its
// looks (innerAtLock).
constexpr size_t MostInnerAtLock = ReadsUnderWay / 2;
// The most leaves of its last write a read's lock fetches beside its looks (a small change's:
// none of a write that changed more).
constexpr size_t MostLastWriteLeavesAtLock = 4;
// How many levels of the trees a write's fetch goes down to their last leaves.
constexpr int MostLevelsDown = 3;
// Where the file's header holds the change counter and what goes with it (SQLite reads these
// 16 bytes as it takes a lock, to tell whether another connection committed meanwhile).
constexpr qint64 CounterAt = 24;
constexpr int CounterBytes = 16;
// Where the file's header holds the structure's version (SQLite's schema cookie).
constexpr qint64 StructureVersionAt = 40;
// The most bytes of writes held back over a slow link before they are sent, and the longest
// write sent as one request (SQLite's own files write less than 128 KiB at a time).
constexpr qint64 MostHeldBytes = 8 * 1024 * 1024;
constexpr qint64 LongestWrite = 124 * 1024;

// The runs of requests side by side made so far, and the run and wave of this thread's
// requests (sideBySideRun).
inline std::atomic<quint64> runsMade{0};
inline thread_local SideBySideRun thisRun;

// Runs `work(i)` for i in [0, count), up to ReadsUnderWay at once, calling `meanwhile` on
// the calling thread while they run. The i-th request is of the run's wave i / ReadsUnderWay
// (each i on a thread of its own when there are enough), whichever thread takes it.
template <typename Work>
void allAtOnce(size_t count, Work work, const std::function<void()> &meanwhile = {})
{
    if (count == 1 && !meanwhile) {
        work(0);
        return;
    }
    std::atomic<size_t> next{0};
    const size_t threads = std::min(ReadsUnderWay, count);
    const quint64 run = ++runsMade;
    const auto inRun = [&](size_t i, size_t perWave) {
        const SideBySideRun was = std::exchange(thisRun, {run, i / perWave});
        const auto restore = qScopeGuard([was] { thisRun = was; });
        work(i);
    };
    std::atomic<size_t> going{0};
    std::vector<std::thread> workers;
    // Whatever leaves early (an answer that throws) waits for the requests under way first:
    // they use this frame's counters and the caller's work.
    const auto joinAll = qScopeGuard([&] {
        for (std::thread &t : workers) {
            if (t.joinable())
                t.join();
        }
    });
    for (size_t t = 0; t < threads; ++t) {
        ++going;
        try {
            workers.emplace_back([&] {
                for (size_t i = next++; i < count; i = next++)
                    inRun(i, threads);
                --going;
            });
        } catch (const std::system_error &) {
            // No thread to be had (the system's limit): those started do the rest, or this
            // thread does it all, one request after the other.
            --going;
            break;
        }
    }
    if (workers.empty()) {
        for (size_t i = next++; i < count; i = next++)
            inRun(i, 1);
        return;
    }
    while (going > 0) {
        if (meanwhile)
            meanwhile();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        answerIfDue();
    }
}

// Writes of a file over a slow link held back until the file is next synced, read, sized,
// truncated, closed or its locks change: then all at once, each run of adjoining writes as
// one request, the runs side by side. SQLite counts no write as made before the file's next
// sync, and reads nothing back before it, so that holding them back changes nothing it
// relies on; the commit only asks fewer requests (a journal's page records, three writes a
// page, go as one). A write that overlaps one held back sends those first.
struct HeldWrites
{
    struct Run
    {
        qint64 offset;
        QByteArray bytes;
    };
    std::vector<Run> runs;
    qint64 bytes = 0;

    // Whether the write is held back; not when it overlaps one held back or the writes held
    // back come to MostHeldBytes.
    bool hold(const void *buffer, int amount, qint64 offset);

    // Whether a read from `offset` on may go beside the writes held back: it lies past every
    // one of them, so that they change neither its bytes nor whether it reaches past the
    // file's end.
    bool allBefore(qint64 offset) const;

    // Sends the writes held back, side by side, and `beside` (another request of the file
    // that does not depend on them) with them; the first failure. Not `sideBySide` (a quick
    // link): one after the other on this thread, which answers nothing meanwhile.
    int send(sqlite3_file *f, const sqlite3_io_methods *below,
             const std::function<int()> &beside = {}, bool sideBySide = true);
};

// Over a slow link, the journal SQLite closes as it lets go of the file after a write
// (emptied and synced already) is closed beside the file let go, its next request, not in a
// round trip of its own before it: nothing on the disk changes with the close, and the
// others' commits wait for that letting go. Put off only for the journal the data file names
// as it lets go of its write lock (`closeBeside`); made, beside or on its own, before any other
// lock of the connection's file or request of a journal's name (SQLite opens the journal
// again into the same memory, under a lock), and as the data file closes.
struct ClosingBeside
{
    const void *file = nullptr;      // the data file's watch that lets go
    sqlite3_file *journal = nullptr; // the journal to close beside it
    bool putOff = false;             // its close has been put off
    void *held = nullptr;            // its HeldJournal, once SQLite took it as closed
};
inline thread_local ClosingBeside closeBeside;

// A journal, its writes held back (HeldWrites) until its sync, whatever the link: SQLite
// writes a page's record as the write first changes the page, each a request of its own, and
// over a share each is a round trip while the file is held (a long write's group of many
// pages then holds it for those alone). The sync, which comes before any page of the file is
// written (synchronous FULL), sends them first, and so does every other request that needs
// them. Its methods point at `methods`, the first member; made as the journal is opened
// (heldJournalVfs), gone with its close.
struct HeldJournal
{
    sqlite3_io_methods methods;
    const sqlite3_io_methods *below;
    HeldWrites held;
    // The times of its requests (as the answering layer below takes them, across the
    // journal's opens): its writes go side by side only over a slow link, where the program
    // answers meanwhile; over a quick one nothing runs in the middle of a statement.
    const LinkTime *link = nullptr;
    // The end of what was written since the journal was opened or truncated (held back or
    // sent): where its records end.
    qint64 end = 0;
    // SQLite's look past the records' end before its sync, read beside the records as they
    // were sent (sendWithLookPast): the bytes and the answer, for that read alone. Nobody
    // else writes the journal meanwhile (the connection holds the write lock).
    struct LookPast
    {
        bool valid = false;
        qint64 offset = 0;
        int rc = SQLITE_OK;
        char bytes[8] = {};
    } lookPast;
    // The record of the file's first page, as SQLite will write it at the records' end once
    // it holds the lock to commit, written ahead beside that lock (sendWithLookPast): its
    // place and bytes while they are the journal's there. SQLite's own writes of those bytes
    // then ask nothing; any other write that reaches them forgets them (it goes as it is).
    struct WrittenAhead
    {
        qint64 offset = -1;
        QByteArray bytes;
    } writtenAhead;
    // The first failure of records sent beside another request (the lock raised to commit),
    // whose answer SQLite does not see: the records are lost, and every read, write and sync
    // of the journal, and the look at its size, fails with it until SQLite empties or closes
    // it. So its commit fails before any page of the file is written, and its rollback,
    // which could not put back the pages it holds from the lost records, fails too: SQLite
    // then trusts none of the pages it holds.
    int lostRecords = SQLITE_OK;

    static HeldJournal *of(sqlite3_file *f);
    static int send(sqlite3_file *f);
    // A journal whose open was put off is a slow link's (putOff): until its own requests
    // have been timed (the connection's first write), its link is taken as slow.
    bool sideBySide() const { return link ? link->slow(putOffSlow) : putOffSlow; }
    bool putOffSlow = false;

    // Over a slow link, a journal that SQLite opens under its write lock is opened beside
    // the connection's next request of the data file (WatchedFile::journalToOpen: a page
    // read, or the lock raised to commit, which its records go beside), or with its own first
    // request that needs the file, not in a round trip of its own as SQLite asks. Still under
    // the write lock, which a closing connection needs to delete the journal, so that none
    // deletes it between its open and its records. Until then `below` is null and `opening`
    // gives the open.
    struct Opening
    {
        sqlite3_vfs *vfs = nullptr;
        const char *name = nullptr; // SQLite's, valid until the file's close
        int flags = 0;
        int rc = SQLITE_OK; // of an open that failed: every request fails so
    } opening;

    // Opens a journal whose open was put off; its first failure every time after.
    static int opened(sqlite3_file *f);

    static bool isHeld(const sqlite3_file *f);

    // A journal whose open was put off and is still to be made.
    static bool toOpen(sqlite3_file *f);

    void forgetLookPast() { lookPast.valid = false; }

    // Whether a write of SQLite's is of bytes written ahead, at their place (nothing to
    // ask); a write that reaches them with other bytes forgets them all.
    bool writtenAlready(const void *buffer, int amount, qint64 offset);

    // The records as they are held back: the sector size and page size their header gives,
    // and whether the file's first page is among them. None when they are not all held back
    // from the header on.
    struct Records
    {
        qint64 sector;
        qint64 page;
        bool firstPage;
        quint32 checksumStart; // the header's start of every record's checksum
        quint32 pagesBefore;   // the file's pages as the transaction began
    };
    std::optional<Records> records() const;

    // Whether the file's first page's record is still to come: the commit journals that
    // page, whose counter it changes, once it has asked for the lock to commit.
    bool firstPageToCome() const;

    // Where SQLite will look past the records before it syncs them: the next header's place,
    // their end rounded up to the sector size the journal's header gives, the file's first
    // page's record counted in when it is not among them yet. -1 when the records are not
    // all held back from the header on.
    qint64 lookPastAt() const;

    // The record SQLite writes of the file's first page when it is still to come, from the
    // page as it is in the file (`firstPage`, its page size): its number, the page, and its
    // checksum (the header's start plus every 200th byte from the page's end). Empty when
    // it is not to come, or the page is not given whole.
    QByteArray firstPageRecord(const QByteArray &firstPage) const;

    // Sends the records held back, and beside them reads the bytes where SQLite will look
    // past them before it syncs them. With them the first page's record when it is still to
    // come (`firstPage`: the page as it is in the file), written ahead at the records' end,
    // where SQLite writes it next (writtenAhead); bytes of its own that SQLite writes
    // otherwise there go as they are, so that only the round trip is saved, whatever comes.
    // The first failure of the writes.
    static int sendWithLookPast(sqlite3_file *f, const QByteArray &firstPage = {});

    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset);
    static int read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset);
    static int truncate(sqlite3_file *f, sqlite3_int64 size);
    static int sync(sqlite3_file *f, int flags);
    static int fileSize(sqlite3_file *f, sqlite3_int64 *size);
    static int fileControl(sqlite3_file *f, int op, void *arg);
    static int close(sqlite3_file *f);
    // Closes a journal whose close was put off on this thread (`closing`, taken from
    // `closeBeside`); nothing when none was.
    static void closePutOff();
    static void closePutOff(const ClosingBeside &closing);

    // The requests of a journal not opened yet that go below as they are: the file opened
    // first.
    template <auto Method, typename... Args>
    static int openedFirst(sqlite3_file *f, Args... args)
    {
        const int rc = opened(f);
        return rc != SQLITE_OK ? rc : (of(f)->below->*Method)(f, args...);
    }
    static int sectorSizeOpened(sqlite3_file *f);
    static int deviceOpened(sqlite3_file *f);

    // A journal of a slow link whose open waits for its first request that needs the file
    // (`opening`); its writes held back from the first.
    static void putOff(sqlite3_file *f, sqlite3_vfs *vfs, const char *name, int flags);

    static void wrap(sqlite3_file *f);

    // The file below, as its open made it, under this journal's methods.
    void adopt(sqlite3_file *f);
};

static_assert(std::is_standard_layout_v<HeldJournal>);

// The journal of the connection on this thread that holds its write lock over a slow link
// (WatchedFile::lock): opened when its records go (HeldJournal::putOff). Empty otherwise.
inline thread_local std::string slowJournalUnderWriteLock;

// A VFS over another one (the default as a connection opens), whose main journals are
// HeldJournals; every other request goes to the one below as it is.
struct HeldJournalVfs
{
    VfsOver over;

    static sqlite3_vfs *under(sqlite3_vfs *v) { return vfsBelow(v); }
    static int access(sqlite3_vfs *v, const char *name, int flags, int *out);
    static int remove(sqlite3_vfs *v, const char *name, int syncDir);

    static int open(sqlite3_vfs *v, const char *name, sqlite3_file *f, int flags, int *out);
};

static_assert(std::is_standard_layout_v<HeldJournalVfs>);

// The looks for a journal and a write-ahead log that SQLite makes once it holds its first
// lock of a file over a slow link, made side by side as that lock is taken (WatchedFile::
// lookAhead) and answered from here, each once, on the connection's thread, while that lock
// is held: the file's own, whose lock they were made under.
struct LookAhead
{
    const void *owner;
    std::string name;
    int rc;
    int found;
};
inline thread_local std::vector<LookAhead> looksAhead;

// The b-trees a write to a table goes through: the table's own (no columns), then each
// index's, with its columns as it orders them.
struct TableTree
{
    quint32 root = 0;
    std::vector<QByteArray> columns; // in lower case
    std::vector<IndexColumn> order;
    // Of a partial index, the columns a row's entry needs non-null (a row with one of them
    // null has none in it); empty for any other tree, or a condition not read.
    std::vector<QByteArray> notNull;
};

// A table's trees, the column of its row key (empty when it has none of its own) and its
// columns' defaults (the values of a new row's columns not given).
struct TableTrees
{
    QByteArray name; // in lower case
    QByteArray rowKey;
    bool counted = false; // its row keys come from the file's table of counters
    std::vector<std::pair<QByteArray, KeyValue>> defaults;
    std::vector<TableTree> trees;
};

// One way down a tree that a write goes through: the table's to a row key (`last`: past its
// last row), an index's to where a new entry with those values goes, or a small tree whole.
struct WayDown
{
    const TableTree *tree = nullptr;
    std::vector<KeyValue> values;
    qint64 rowKey = 0;
    bool last = false;
    bool whole = false;
    qint64 page = 0; // the place of the page it has reached
    qint64 parent = -1; // the place of the page above it (-1: it is the tree's root)
};

// The methods of one watched file, SQLite's own (or those of a VFS over it, such as a
// modelled link) wrapped. The file's methods point at `methods`, the first member, so that
// each request finds its own state without a look-up. Touched by the connection's thread
// only, but for the waits' counts (read by any).
struct WatchedFile
{
    sqlite3_io_methods methods;
    const sqlite3_io_methods *below;
    bool waiting = false;
    bool toCommit = false;
    WaitClock::time_point since;
    std::atomic<qint64> allNs{0};
    std::atomic<qint64> toCommitNs{0};

    int level = SQLITE_LOCK_NONE; // SQLite's lock on the file
    WriteEvents events;
    // The file's change counter as SQLite read it under its lock (or as its own last commit
    // wrote it), for the events of its writes.
    bool counterRead = false;
    quint32 counterAtLock = 0;

    // The pages the writes read or wrote: those of the write under way, of the last few
    // writes, and how long the reads of the file took (the last few).
    std::vector<qint64> writeReads;
    std::deque<std::vector<qint64>> lastWrites;
    // The inner pages of the trees that the connection's reads went through since its last
    // write, and the last leaves they read (the latest last): the next write fetches them
    // too (a connection's first saves go where its last writes did not).
    std::deque<qint64> readInner;
    std::deque<qint64> readLeaves;
    // The inner pages its latest reads went through (the latest last), whatever it wrote
    // since: a read's lock fetches them beside its looks (innerAtLock).
    std::deque<qint64> recentInner;
    int pageSize = 0;
    LinkTime readTime;
    // The pages read ahead, by their place in the file, with the header's counter bytes at
    // that moment: `ahead` while SQLite's lock has not been let go since (or was taken again
    // and the counter found the same), `toCheck` from a new lock to SQLite's first read.
    std::unordered_map<qint64, QByteArray> pages;
    // The pages of the writes as this connection last saw them (read, fetched or written),
    // to tell what changed in them since.
    std::unordered_map<qint64, QByteArray> known;
    char counter[CounterBytes] = {};
    bool ahead = false;
    bool toCheck = false;
    // The pages SQLite read or wrote since the file last changed under another connection
    // (what its own cache may hold), with the counter they go with; `counterToSee`: the
    // lock is new, the counter not yet read under it.
    std::unordered_map<qint64, QByteArray> seen;
    char seenCounter[CounterBytes] = {};
    bool seenValid = false;
    bool counterToSee = false;
    // The counter read under the lock held now differed from the one seen before: SQLite's
    // own cache of the file's pages went with it.
    bool changedAtLock = false;
    // A write is coming (its turn has come and its pages were read ahead): pages found out
    // of date at its lock are fetched again at once, side by side. `refetch`: they were
    // found out of date under a lock that was not announced as a write's; fetched when it
    // takes the write lock.
    bool announced = false;
    bool refetch = false;
    // The file's counter as the write announced last looked at it, when it did.
    std::optional<quint32> counterAnnounced;
    // The pages were read ahead for a read (readAheadKeys): found out of date, they go.
    bool forRead = false;
    // Reads held together (holdReadsTogether): the scopes open, and the read transaction a
    // read ahead left open for the next, with when its lock was taken.
    int togetherScopes = 0;
    bool heldTogether = false;
    WaitClock::time_point heldTogetherSince;
    // The roots of the b-trees read ahead for reads, by (table, column), as of the
    // structure's version `rootsVersion`: looked up in the file's structure again only when
    // it changed (a look costs a request a page of the structure over a slow link).
    int rootsVersion = -1;
    std::vector<std::pair<std::pair<QByteArray, QByteArray>, std::vector<quint32>>> roots;
    // The pages below each of those roots that the last read ahead through it went down to
    // (its inner pages first): the next one fetches them beside the roots.
    struct Walked
    {
        std::vector<std::pair<int, quint32>> pages; // with their depth below the root
        int leafDepth = 0;
        bool ends = false; // walked for its right-most pages too
        std::vector<std::pair<qint64, qint64>> ranges;
        std::vector<std::pair<QByteArray, QByteArray>> textRanges;
    };
    std::unordered_map<quint32, Walked> walkedBelow;
    // The pages the last read ahead fetched for the next write (TreeKeys::kept).
    std::vector<qint64> endsFetched;
    // The tables' trees as of the structure's version `treesVersion` (-1: not learned, or
    // the structure changed since), learned before a write's turn; the root of the file's
    // table of counters (0 when it has none); and the tables whose trees the write under way
    // has fetched.
    int treesVersion = -1;
    std::vector<TableTrees> tables;
    quint32 countersRoot = 0;
    std::vector<QByteArray> walkedTables;
    // The ways down of a write on its own, walked under SQLite's first lock of its own once
    // it has read the file's counter (before it takes the write lock).
    std::vector<WayDown> pendingWays;
    // Over a slow link, the file's writes held back.
    HeldWrites held;
    // The connection, and the names SQLite looks for beside its file (its journal, its
    // write-ahead log), and the VFS below the connection's own that answers those looks.
    sqlite3 *db = nullptr;
    std::string journalName;
    std::string walName;
    sqlite3_vfs *looksBelow = nullptr;
    // The file's counter, read beside those looks as SQLite's first lock was taken: SQLite's
    // first read under that lock, while the looks found no journal to play back. Once the
    // page size is known, the whole first page is read there (SQLite reads it next whenever
    // another connection committed since its last lock) and serves SQLite's reads of it
    // until that lock is let go or the connection writes.
    bool counterAhead = false;
    char counterAheadBytes[CounterBytes] = {};
    QByteArray firstPageAhead;
    // Pages to read beside those looks at the next lock (`toReadAtLock`, by their place: the
    // roots of the trees a read ahead walks), and those read there, kept as the first page
    // is; they serve the walk's first level.
    std::vector<qint64> toReadAtLock;
    std::unordered_map<qint64, QByteArray> readAtLock;
    // The structure's version on the first page as the connection last read or wrote it
    // (-1 before), and the file's counter on that page with it (when the page gave both).
    qint64 structureVersion = -1;
    std::optional<quint32> structureVersionCounter;

    bool slow() const { return readTime.slow(); }
    // A write that failed leaves the pages kept in doubt: they go.
    int send(sqlite3_file *f);

    static WatchedFile *of(sqlite3_file *f);

    void endWait();

    void dropPages();

    void forgetSeen();

    // A whole page SQLite read or wrote, as it is in the file; the first read of the counter
    // under a lock tells whether the pages seen before are the file's still.
    void see(const void *bytes, int amount, qint64 offset);

    // The bytes read ahead at that place, when the file is still as they were read and they
    // lie within one page read ahead; nullptr otherwise.
    const char *aheadAt(int amount, qint64 offset) const;

    // The bytes at that place as SQLite last read or wrote them, under a lock that found the
    // file unchanged since; nullptr otherwise.
    const char *seenAt(int amount, qint64 offset) const;

    void step() const;

    // A read of the file that went to it: timed, and its page kept in mind for a write.
    int readBelow(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset);

    // SQLite's journal under the write lock over a slow link when its open was put off and
    // has not been made (HeldJournal::putOff): it goes beside the connection's next request
    // of the file that waits for an answer (a page read, the lock raised to commit).
    sqlite3_file *journalToOpen() const;

    static bool innerPage(const void *bytes, int amount, qint64 offset);
    // A leaf of a table or an index.
    static bool leafPage(const void *bytes, int amount, qint64 offset);

    // A page the write read or wrote, as it is now; or, outside a write, a page that a read
    // went through (a tree's inner page kept as it is now, to tell what changed in it).
    void remember(const void *bytes, int amount, sqlite3_int64 offset);

    static int read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset);

    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset);

    static int truncate(sqlite3_file *f, sqlite3_int64 size);

    static int sync(sqlite3_file *f, int flags);

    static int fileSize(sqlite3_file *f, sqlite3_int64 *size);

    static int fileControl(sqlite3_file *f, int op, void *arg);

    // Of a read's lock (not a write's announced, whose pages come with the counter's check):
    // the inner pages of the trees its latest reads went through, then those of its last
    // write (as last seen) and, of a small one, its leaves (MostLastWriteLeavesAtLock), added
    // to `more` (up to MostInnerAtLock in all): read beside the
    // looks, they serve SQLite's walk down those trees again, which would otherwise read
    // them a level a round trip once another connection has committed. Read for nothing
    // (in the same round trip) when nobody committed since, or the read goes elsewhere.
    void innerAtLock(std::vector<qint64> &more) const;

    // Whether the write announced will fetch its pages at its lock whatever the counter read
    // there: none are kept, or the file's counter as the write last looked at it is not the
    // one they were read at (another connection committed since). Not known otherwise: the
    // counter read at the lock tells, and nothing is read for nothing beside it.
    bool keptOutOfDate() const;

    // Over a slow link, once SQLite holds its first lock of the file: what it asks next, one
    // request after the other (whether a journal is there to play back, the file's counter,
    // whether a write-ahead log is there), asked side by side now, under that lock. The
    // counter goes only when no journal was found: one played back changes the file.
    void lookAhead(sqlite3_file *f);

    // SQLite's read of the file's first page under its lock. When the structure's version on
    // it is not the one the connection saw last, another connection changed the structure,
    // and SQLite reads the structure's b-tree anew, a page at a time: over a slow link its
    // pages are fetched first (structureSeen).
    void firstPageRead(sqlite3_file *f, const void *bytes, int amount);

    // Over a slow link, under SQLite's lock once it has read the file's counter: the pages of
    // the file's structure (its b-tree from the first page, given), a level of the tree at a
    // time, each level's pages side by side, kept as the pages SQLite has seen under this
    // counter (seenAt), from where a read of the structure takes them rather than one request
    // a page. The first page is taken from what was read under the lock when not given.
    void structureSeen(sqlite3_file *f, QByteArray first = {});

    // The looks made ahead that SQLite has not asked for go with the lock they were made
    // under.
    void forgetLooks();

    // The file's first page as it is, when the connection knows it for sure (read or written
    // under a lock that found the file unchanged since, or read ahead and found so); empty
    // otherwise.
    QByteArray firstPageNow() const;

    // Over a slow link, SQLite raising its lock to commit: what the journal needs goes beside
    // that request, not after its answer: the records held back, and SQLite's look past
    // them, which it makes next. When the file's first page's record is still to come
    // (SQLite writes it once the lock is raised, a round trip of its own before the journal's
    // sync), it goes with them, written ahead from the page as the file holds it (the
    // journal keeps SQLite's own bytes whatever they are: HeldJournal::writtenAlready); when
    // that page is not known, the records wait for it and go with it as SQLite syncs the
    // journal, and only a journal not opened yet is opened beside the lock. Either way every
    // record goes before the journal's sync, and the file's pages still wait for it.
    int lockBesideJournal(sqlite3_file *f, int level);

    static int lock(sqlite3_file *f, int level);

    // Letting go of a lock ends a wait given up.
    static int unlock(sqlite3_file *f, int level);

    // A journal opened from now on is opened at once.
    void noJournalPutOff() const;

    static int close(sqlite3_file *f);

    // Whether there are pages to fetch for a write: those of the last writes, or those the
    // reads since went through.
    bool wantsPages() const;

    // The pages of the last writes (their union, the latest first), the header's first, then
    // those that the reads since went through.
    std::vector<qint64> wantedPages() const;

    // The roots of every tree of the tables whose trees the reads since the last write went
    // through (the root of one of them among the pages they read): a write after those
    // reads goes through the table's other trees as well (an index the reads did not use).
    std::vector<qint64> rootsOfTablesRead() const;

    // The pages that an inner page of a tree (a table's or an index's) points to; none for
    // another page (a leaf among them).
    std::vector<qint64> childrenOf(qint64 offset, const QByteArray &page) const;

    // The pages that inner pages fetched again point to and did not before (every one, for a
    // leaf that has grown into an inner page): where rows went since (a page split, rows added
    // at a tree's end), and what the write will read.
    std::vector<qint64> newChildren() const;

    // Reads `wanted` all at once; the pages read, empty where a read failed. The write's
    // steps are told while they are on their way.
    std::vector<QByteArray> readAll(sqlite3_file *f, const std::vector<qint64> &wanted);

    // The pages at `wanted`, as readAll gives them: those read beside the looks under this
    // lock (the first page among them) taken from there, the others read side by side.
    std::vector<QByteArray> readUnderLock(sqlite3_file *f, const std::vector<qint64> &wanted);

    // The inner page held (read ahead, or seen under this lock) that points to the page at
    // `offset`, with its place; none when no page held does.
    std::optional<std::pair<qint64, QByteArray>> heldParentOf(qint64 offset) const;

    bool pageHeld(qint64 offset) const;

    // Of the indexes' leaves read ahead, those that would not hold another entry like their
    // largest (where entries alike go, a write's next one splits them): the neighbours SQLite
    // reads as it splits each, not held nor among `besides`, at most `most`.
    std::vector<qint64> splitNeighboursAhead(const std::vector<qint64> &besides, size_t most) const;

    // Under the write lock, a page SQLite reads that is not held, a child of an inner page
    // held whose other children within two places of it SQLite has read under this lock: it
    // goes from one child to its neighbours (a split's balance, which reads up to two
    // neighbours one after the other; a walk along the leaves). Those neighbours not held
    // come with it, side by side.
    std::vector<qint64> neighboursToReadWith(qint64 offset) const;

    // Reads the pages of the last writes all at once, under a lock of SQLite's (no commit of
    // another connection comes meanwhile), and keeps them with the header's counter; then,
    // all at once again, the pages that their inner pages point to since they were last read.
    void fetchPages(sqlite3_file *f);

    // The pages at those places, from those kept while they are the file's, the others read
    // side by side and kept with them (and, when none were kept, the header's page for its
    // counter); a page that could not be read is left out. Under a lock of SQLite's.
    std::unordered_map<qint64, QByteArray> pagesAt(sqlite3_file *f, std::vector<qint64> wanted);

    // Walks the ways down a level at a time, each level's pages side by side (the header's
    // page with the first, for the structure's version), keeping the pages as those read
    // ahead; none when the structure changed since its trees were learned.
    void walk(sqlite3_file *f, std::vector<WayDown> ways);

    // Reads the pages of b-trees (from their roots) that hold keys in [from, to], and the
    // pages above them, a level at a time, each level's pages side by side, under a lock of
    // SQLite's; keeps them with the header's counter, as fetchPages keeps a write's, for a
    // read. At most `most` pages; the pages read. `underWrite`: under the connection's own
    // write lock, where no other connection commits: the pages kept (or seen) since it was
    // taken are the file's and come without a request, and the pages fetched join them.
    // Each page of `level` comes with the tree (of `trees`) it is the root of.
    int fetchKeyRange(sqlite3_file *f, std::vector<std::pair<quint32, size_t>> level, int size,
                      const std::vector<TreeKeys> &trees, size_t most, bool underWrite);
};

static_assert(std::is_standard_layout_v<WatchedFile>);

// The watch of the main file (lockwaits.cpp).
sqlite3_file *mainFileOf(sqlite3 *db);
WatchedFile *watchedAlready(sqlite3 *db);
WatchedFile *watched(sqlite3 *db);
int numberOf(sqlite3 *db, const char *sql);

// Reads ahead by key, reads held together (readahead.cpp).
void endRead(sqlite3 *db);

// The trees a write goes through and the structure read ahead (writetrees.cpp).
const TableTrees *tableTreesOf(const WatchedFile *w, const QByteArray &name);
void fetchStructure(WatchedFile *w, sqlite3_file *f, int pageSize);

} // namespace jet::detail::watch
