#pragma once

#include <QtGlobal>
#include <QByteArray>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The watch of a connection's main file: its methods (SQLite's own, or those of a VFS over
// them such as a modelled link) wrapped, at the connection's open or at the first look.
//
// How long a connection has waited for the locks of other connections (of this process or
// another workstation) on its data file. A wait runs from SQLite's first refused request
// for a lock to the lock taken or given up: the busy wait between the tries, and the
// requests themselves, counted whole. Counted by the connection's main file itself, so that
// every wait of every statement is counted, whichever way it came.
namespace jet::detail {

struct LockWaits
{
    // Every wait of the connection since the first look.
    qint64 allMs = 0;
    // Of those, the waits of the connection while it already held the file to write: a
    // commit (or a write spilling its pages) waiting for the readers to go.
    qint64 toCommitMs = 0;
};

// The connection's waits since its first look (all 0 at the first look, and for a
// connection that is not open).
LockWaits lockWaits(sqlite3 *db);

// What the file tells of the connection's hold to write, on the connection's thread: SQLite
// took the write lock (`began`), a read, write, sync or truncation of the file under a lock
// of its own, the write lock or a read's (`step`: the write or read moves on), and the write
// lock let go (`ended`); and of its hold to read: SQLite took its first lock (`readBegan`)
// and let go of its last (`readEnded`).
struct WriteEvents
{
    void *arg = nullptr;
    void (*began)(void *arg) = nullptr;
    void (*step)(void *arg) = nullptr;
    void (*ended)(void *arg) = nullptr;
    void (*readBegan)(void *arg) = nullptr;
    void (*readEnded)(void *arg) = nullptr;
    // Of the file's own bytes under SQLite's exclusive lock: the lock taken (`slow`: the
    // file's requests cross a slow link; `counter`, when `counterRead`, the change counter as
    // SQLite read it under its lock, before its writes); a write of the file, as it is made
    // or held back (`bytes` null: the file truncated to `offset`); the writes so far about to
    // reach the file (its sync: they go side by side there), or the exclusive lock about to
    // be let go (`last`).
    void (*exclusive)(void *arg, bool slow, bool counterRead, quint32 counter) = nullptr;
    void (*changes)(void *arg, const void *bytes, int amount, qint64 offset) = nullptr;
    void (*changesGo)(void *arg, bool last) = nullptr;
};
// Watches the connection's main file from now on, with the events of its writes.
void watchMainFile(sqlite3 *db, const WriteEvents &events);

// The pages a write reads, read before it takes the write lock: over a link where each read
// of the file waits for its answer (a slow link), the file's pages that the connection's
// last writes read (the same tables, indexes and their upper levels), and those its reads
// went through since (the trees' inner pages, the last leaves; of a tree its last writes did
// not reach, the last leaf too, found a level at a time), are kept beside the file with the
// file's change counter as they were read. Announces that a write comes: as
// its first lock is taken, SQLite reads the counter; when it is unchanged (no commit came
// since) the write's own reads take the pages kept, with no request; otherwise (or when none
// are kept) the same pages are fetched at once, all side by side, under that lock (no other
// connection commits while it is held), and only the pages they point to since after them,
// before SQLite asks for the write lock; the write reads them from there. When the
// connection knows already that they will be (none are kept, or `counter`, the file's change
// counter as the write last looked at it, is not the one they were read at), they are read
// beside that look rather than in a round trip after it; otherwise nothing more than the
// look is read there. Pages found out of date by a lock taken without the announcement are
// fetched so as soon as the write lock is taken. A page the connection writes is dropped.
// Does nothing on a fast link, inside a transaction, or before the connection has read or
// written.
void readAheadForWrite(sqlite3 *db, std::optional<quint32> counter = std::nullopt);
// Over a slow link, a read outside a transaction (`read`, run on the calling thread) of the
// rows of each (table, column) whose column lies in [from, to] (the table's rows when the
// column is its row key, the entries of its indexes whose first column it is): first the
// pages that hold them, and the pages above them, are read a level of the b-tree at a time,
// each level's pages side by side, and kept as the pages of a write are; then `read` runs
// and takes them from there, all under one read transaction (no commit comes in between:
// the read ends it by its own statements). At most `mostPages`. Inside a transaction that
// holds the write lock the pages are fetched the same way and `read` runs in it (no other
// connection commits while it is held; the pages its own writes change are dropped as they
// go to the file). On a quick link or inside another transaction `read` just runs. The pages
// read ahead. What `read` throws reaches the caller, the read transaction ended; so does what
// is thrown while the pages are fetched (the program's answer meanwhile).
int readAheadKeys(sqlite3 *db, const std::vector<std::pair<QByteArray, QByteArray>> &trees,
                  qint64 from, qint64 to, int mostPages, const std::function<void()> &read);
// The keys of a (table, column) to read ahead: those in each range, or where `firstOfEach`
// only the first entry of each range (an index's first entry of a key, as a look whether
// there is one reads).
struct TreeKeys
{
    QByteArray table;
    QByteArray column;
    std::vector<std::pair<qint64, qint64>> ranges;
    bool firstOfEach = false;
    // Of an index whose first column holds texts: the entries whose text lies in each
    // [from, to) (an empty `to`: past every text), compared byte by byte (dates kept as
    // 'YYYY-MM-DD'), or where `noCase` as the column's NOCASE order does (statuses).
    std::vector<std::pair<QByteArray, QByteArray>> textRanges;
    bool noCase = false;
    // Every tree of the table (the column left out), its right-most pages alone: where a new
    // row with a growing key goes. Kept as pages the reads went through, for the next write.
    bool ends = false;
    // The pages on the way to the keys kept so too, read or not (where the next write's new
    // entry goes down an index the read does not use).
    bool forSave = false;
    // Kept for the next write (those two).
    bool kept() const { return ends || forSave; }
};
// As above, with keys of its own for each tree.
int readAheadKeys(sqlite3 *db, std::vector<TreeKeys> trees, int mostPages,
                  const std::function<void()> &read);
// Reads held together: while a scope is open (holdReadsTogether(db, true) to (db, false)), a
// read ahead over a slow link outside a transaction leaves its read transaction open as it
// ends, and the next one fetches its pages and reads under the same lock (the pages kept
// since it was taken are the file's still, and come without a request), as long as that lock
// has been held less than ReadsHeldTogetherMs; an older one is ended first and the read takes
// a lock of its own. So a run of short reads costs one lock over the link, not one each,
// while the others' commits wait for it at most about a second. The scope's end, any other
// statement of the connection (endReadHeldTogether) and a failed read end it.
inline constexpr int ReadsHeldTogetherMs = 500;
// The age past which reads are no longer held together: ReadsHeldTogetherMs, or for as long
// as such an object lives the one it was given (a test that counts a run's locks and round
// trips, which a busy machine's slowness would otherwise move by ending the lock sooner).
int readsHeldTogetherMs();
class ReadsHeldTogetherFor
{
public:
    explicit ReadsHeldTogetherFor(int ms);
    ~ReadsHeldTogetherFor();
    ReadsHeldTogetherFor(const ReadsHeldTogetherFor &) = delete;
    ReadsHeldTogetherFor &operator=(const ReadsHeldTogetherFor &) = delete;

private:
    int m_before;
};
void holdReadsTogether(sqlite3 *db, bool open);
void endReadHeldTogether(sqlite3 *db);
// Before the next piece of a long read: true while a read held together is open and young
// (the piece goes on under it), else ends the read, if any, and gives false.
bool keepReadHeldTogether(sqlite3 *db);
// Over a slow link, outside a transaction: learns the b-trees of every table (its own, its
// indexes' with their columns' order, its defaults) from the file's structure, its pages read
// side by side, once for each version of the structure, for fetchWritePaths. Called before a
// write's turn; does nothing on a quick link or once learned.
void learnWriteTrees(sqlite3 *db);
// The trees learned go, as when a write finds the structure changed: the next write's turn
// learns them again (a test begins from a connection whose trees are not learned, whatever
// its open's reads made of the link on a busy machine).
void forgetWriteTrees(sqlite3 *db);
// Over a slow link, outside a transaction: the file's structure's pages side by side under
// SQLite's shared lock, then `read` (statements on sqlite_schema) under that lock, its pages
// served from those fetched rather than one request a page. Elsewhere `read` alone.
// `untimedToo`: a link too few of whose reads were timed to tell (a connection's first read)
// is taken for slow while its last read was, and told by SQLite's first read of the file
// under that lock. However the fetch or `read` ends, the read transaction begun here ends.
void readStructureAhead(sqlite3 *db, const std::function<void()> &read, bool untimedToo = false);
// Over a slow link, before a write statement's first step: the pages on the way down each
// b-tree it goes through (a new row's table, to past its last row unless the statement gives
// the key, and each index, to where the new entry goes; the row of an update or a deletion by
// its key; the table of counters), read from the statement's values a level at a time, each
// level's pages of every tree side by side, and kept as the pages read ahead are, so that
// SQLite's own walk down the trees asks nothing. Under the write lock of a transaction, once
// for each table the transaction writes; for a write on its own, under a read lock of its
// own before the write's, the pages fetched again side by side at its lock when another
// connection committed meanwhile. Does nothing on a quick link, for a read, or for a
// statement whose table is not found.
void fetchWritePaths(sqlite3 *db, sqlite3_stmt *statement);
// Runs `work(i)` for each i in [0, count), the requests side by side (up to 64 at once), and
// returns when all have.
void sideBySide(size_t count, const std::function<void(size_t)> &work);
// The requests of this thread sent side by side with others (sideBySide, and the
// connection's own fetches): which run of them, and which wave of the run (the first
// requests of the run's threads are its first wave, each thread's next its next). A
// modelled link counts a run's wave as one round trip however the threads got a processor.
// `run` 0: a request sent on its own.
struct SideBySideRun
{
    quint64 run = 0;
    size_t wave = 0;
    bool operator==(const SideBySideRun &) const = default;
};
SideBySideRun sideBySideRun();
// Whether the connection's reads of its file, as they have gone so far, cross a slow link.
bool readsCrossASlowLink(sqlite3 *db);
// The same, or, while too few requests were timed to tell, its last read was slow (as a
// connection's first read of the file over a slow link is).
bool readsMayCrossASlowLink(sqlite3 *db);
// Whether readAheadForWrite would read anything now.
bool willReadAhead(sqlite3 *db);
// The structure's version on the file's first page, when the connection holds a lock of the
// file and knows it without asking: the file's counter read under that lock is the one it
// read or wrote with that version (every commit moves the counter, and nobody commits while
// the lock is held). Nothing otherwise.
std::optional<quint32> structureVersionUnderLock(sqlite3 *db);

// The name of a VFS over the default one, for a connection to open its file with: its
// journal's writes, once they are found to cross a slow link, are held back until the
// journal is next synced (or read, sized, truncated or closed) and then sent as one request
// (a page's record is three writes); so are the data file's writes over a slow link, until
// its next sync. Nothing SQLite relies on changes: it counts no write as made before the
// next sync, and the file's pages are written only after the journal's sync. nullptr when
// there is no default VFS.
const char *heldJournalVfs();

} // namespace jet::detail
