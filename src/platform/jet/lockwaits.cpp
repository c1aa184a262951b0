#include "lockwaits.h"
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

namespace jet::detail {

namespace {

using WaitClock = std::chrono::steady_clock;

// The scopes of reads held together open on any connection (holdReadsTogether): while there
// are none, a statement has no read to end and asks nothing more.
std::atomic<int> togetherScopesOpen{0};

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
std::atomic<quint64> runsMade{0};
thread_local SideBySideRun thisRun;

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
    bool hold(const void *buffer, int amount, qint64 offset)
    {
        if (bytes + amount > MostHeldBytes)
            return false;
        for (const Run &run : runs) {
            if (offset < run.offset + run.bytes.size() && run.offset < offset + amount)
                return false;
        }
        bytes += amount;
        if (!runs.empty() && runs.back().offset + runs.back().bytes.size() == offset)
            runs.back().bytes.append(static_cast<const char *>(buffer), amount);
        else
            runs.push_back({offset, QByteArray(static_cast<const char *>(buffer), amount)});
        return true;
    }

    // Whether a read from `offset` on may go beside the writes held back: it lies past every
    // one of them, so that they change neither its bytes nor whether it reaches past the
    // file's end.
    bool allBefore(qint64 offset) const
    {
        for (const Run &run : runs) {
            if (run.offset + run.bytes.size() > offset)
                return false;
        }
        return true;
    }

    // Sends the writes held back, side by side, and `beside` (another request of the file
    // that does not depend on them) with them; the first failure. Not `sideBySide` (a quick
    // link): one after the other on this thread, which answers nothing meanwhile.
    int send(sqlite3_file *f, const sqlite3_io_methods *below,
             const std::function<int()> &beside = {}, bool sideBySide = true)
    {
        if (runs.empty())
            return beside ? beside() : SQLITE_OK;
        std::vector<Run> sending;
        sending.swap(runs);
        bytes = 0;
        // In pieces no longer than SQLite's own file writes whole at once.
        struct Piece
        {
            qint64 offset;
            const char *data;
            int size;
        };
        std::vector<Piece> pieces;
        for (const Run &run : sending) {
            for (qint64 at = 0; at < run.bytes.size(); at += LongestWrite)
                pieces.push_back({run.offset + at, run.bytes.constData() + at,
                                  int(std::min<qint64>(LongestWrite, run.bytes.size() - at))});
        }
        std::atomic<int> failed{SQLITE_OK};
        std::atomic<int> besideRc{SQLITE_OK};
        if (!sideBySide) {
            for (const Piece &piece : pieces) {
                if (const int rc = below->xWrite(f, piece.data, piece.size, piece.offset);
                    rc != SQLITE_OK)
                    return rc;
            }
            return beside ? beside() : SQLITE_OK;
        }
        allAtOnce(pieces.size() + (beside ? 1 : 0), [&](size_t i) {
            if (i == pieces.size()) {
                besideRc = beside();
                return;
            }
            const int rc = below->xWrite(f, pieces[i].data, pieces[i].size, pieces[i].offset);
            if (rc != SQLITE_OK) {
                int none = SQLITE_OK;
                failed.compare_exchange_strong(none, rc);
            }
        });
        return failed != SQLITE_OK ? int(failed) : int(besideRc);
    }
};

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

    static HeldJournal *of(sqlite3_file *f)
    {
        return reinterpret_cast<HeldJournal *>(const_cast<sqlite3_io_methods *>(f->pMethods));
    }
    static int send(sqlite3_file *f)
    {
        if (of(f)->held.runs.empty() && !of(f)->below)
            return SQLITE_OK;
        if (const int rc = opened(f); rc != SQLITE_OK)
            return rc;
        return of(f)->held.send(f, of(f)->below, {}, of(f)->sideBySide());
    }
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
    static int opened(sqlite3_file *f)
    {
        HeldJournal *j = of(f);
        if (j->below)
            return SQLITE_OK;
        if (j->opening.rc != SQLITE_OK)
            return j->opening.rc;
        int out = 0;
        int rc = j->opening.vfs->xOpen(j->opening.vfs, j->opening.name, f, j->opening.flags, &out);
        if (rc == SQLITE_OK && !f->pMethods)
            rc = SQLITE_CANTOPEN;
        if (rc != SQLITE_OK) {
            // What the open left of the file below is not ours to close.
            f->pMethods = &j->methods;
            j->opening.rc = rc;
            return rc;
        }
        j->adopt(f);
        return SQLITE_OK;
    }

    static bool isHeld(const sqlite3_file *f)
    {
        return f && f->pMethods && f->pMethods->xWrite == &HeldJournal::write;
    }

    // A journal whose open was put off and is still to be made.
    static bool toOpen(sqlite3_file *f)
    {
        return isHeld(f) && !of(f)->below && of(f)->opening.rc == SQLITE_OK;
    }

    void forgetLookPast() { lookPast.valid = false; }

    // Whether a write of SQLite's is of bytes written ahead, at their place (nothing to
    // ask); a write that reaches them with other bytes forgets them all.
    bool writtenAlready(const void *buffer, int amount, qint64 offset)
    {
        const qint64 from = writtenAhead.offset;
        if (from < 0 || offset + amount <= from || offset >= from + writtenAhead.bytes.size())
            return false;
        if (offset >= from && offset + amount <= from + writtenAhead.bytes.size() &&
            std::memcmp(writtenAhead.bytes.constData() + (offset - from), buffer, size_t(amount)) == 0)
            return true;
        writtenAhead = {};
        return false;
    }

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
    std::optional<Records> records() const
    {
        const HeldWrites::Run *first = held.runs.empty() ? nullptr : &held.runs.front();
        if (!first || first->offset != 0 || first->bytes.size() < 28 || held.runs.size() != 1 ||
            first->bytes.size() != end)
            return std::nullopt;
        const char *bytes = first->bytes.constData();
        const qint64 sector = qFromBigEndian<quint32>(bytes + 20);
        const qint64 page = qFromBigEndian<quint32>(bytes + 24);
        if (sector < 32 || sector > 65536 || page < 512 || page > 65536 || end < sector)
            return std::nullopt;
        bool firstPage = false;
        for (qint64 at = sector; at + 4 <= end; at += page + 8)
            firstPage = firstPage || qFromBigEndian<quint32>(bytes + at) == 1;
        return Records{sector, page, firstPage, qFromBigEndian<quint32>(bytes + 12),
                       qFromBigEndian<quint32>(bytes + 16)};
    }

    // Whether the file's first page's record is still to come: the commit journals that
    // page, whose counter it changes, once it has asked for the lock to commit.
    bool firstPageToCome() const
    {
        const std::optional<Records> r = records();
        return r && !r->firstPage;
    }

    // Where SQLite will look past the records before it syncs them: the next header's place,
    // their end rounded up to the sector size the journal's header gives, the file's first
    // page's record counted in when it is not among them yet. -1 when the records are not
    // all held back from the header on.
    qint64 lookPastAt() const
    {
        const std::optional<Records> r = records();
        if (!r)
            return -1;
        const qint64 past = r->firstPage ? end : end + r->page + 8;
        return ((past - 1) / r->sector + 1) * r->sector;
    }

    // The record SQLite writes of the file's first page when it is still to come, from the
    // page as it is in the file (`firstPage`, its page size): its number, the page, and its
    // checksum (the header's start plus every 200th byte from the page's end). Empty when
    // it is not to come, or the page is not given whole.
    QByteArray firstPageRecord(const QByteArray &firstPage) const
    {
        const std::optional<Records> r = records();
        if (!r || r->firstPage || r->pagesBefore < 1 || firstPage.size() != r->page)
            return {};
        quint32 checksum = r->checksumStart;
        for (qint64 i = r->page - 200; i > 0; i -= 200)
            checksum += quint8(firstPage[i]);
        QByteArray record(4, Qt::Uninitialized);
        qToBigEndian<quint32>(1, record.data());
        record.append(firstPage);
        record.append(4, '\0');
        qToBigEndian<quint32>(checksum, record.data() + 4 + r->page);
        return record;
    }

    // Sends the records held back, and beside them reads the bytes where SQLite will look
    // past them before it syncs them. With them the first page's record when it is still to
    // come (`firstPage`: the page as it is in the file), written ahead at the records' end,
    // where SQLite writes it next (writtenAhead); bytes of its own that SQLite writes
    // otherwise there go as they are, so that only the round trip is saved, whatever comes.
    // The first failure of the writes.
    static int sendWithLookPast(sqlite3_file *f, const QByteArray &firstPage = {})
    {
        HeldJournal *j = of(f);
        j->forgetLookPast();
        j->writtenAhead = {};
        const qint64 at = j->lookPastAt();
        if (at < 0)
            return send(f);
        if (const int rc = opened(f); rc != SQLITE_OK)
            return rc;
        WrittenAhead ahead{j->end, j->firstPageRecord(firstPage)};
        if (!ahead.bytes.isEmpty() && !j->held.hold(ahead.bytes.constData(),
                                                    int(ahead.bytes.size()), ahead.offset))
            ahead = {};
        LookPast look;
        look.offset = at;
        const int rc = j->held.send(f, j->below, [&] {
            look.rc = j->below->xRead(f, look.bytes, int(sizeof look.bytes), at);
            look.valid = look.rc == SQLITE_OK || look.rc == SQLITE_IOERR_SHORT_READ;
            return SQLITE_OK;
        }, j->sideBySide());
        if (rc == SQLITE_OK) {
            j->lookPast = look;
            if (!ahead.bytes.isEmpty())
                j->writtenAhead = std::move(ahead);
        }
        return rc;
    }

    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
    {
        HeldJournal *j = of(f);
        if (j->lostRecords != SQLITE_OK)
            return j->lostRecords;
        // A write that reaches the place looked at changes its bytes, or where the file ends.
        if (offset + amount > j->lookPast.offset)
            j->forgetLookPast();
        j->end = std::max<qint64>(j->end, offset + amount);
        if (j->writtenAlready(buffer, amount, offset))
            return SQLITE_OK;
        if (of(f)->held.hold(buffer, amount, offset))
            return SQLITE_OK;
        int rc = send(f);
        if (rc == SQLITE_OK)
            rc = opened(f);
        if (rc != SQLITE_OK)
            return rc;
        return of(f)->held.hold(buffer, amount, offset)
                   ? SQLITE_OK
                   : of(f)->below->xWrite(f, buffer, amount, offset);
    }
    static int read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
    {
        HeldJournal *j = of(f);
        if (j->lostRecords != SQLITE_OK)
            return j->lostRecords;
        if (const int rc = opened(f); rc != SQLITE_OK)
            return rc;
        // SQLite's look past the records, read beside them: the records held back since
        // lie before it (they go at the sync), and nothing else wrote there.
        if (std::exchange(j->lookPast.valid, false) && offset == j->lookPast.offset &&
            amount == int(sizeof j->lookPast.bytes) && j->held.allBefore(offset)) {
            std::memcpy(buffer, j->lookPast.bytes, sizeof j->lookPast.bytes);
            return j->lookPast.rc;
        }
        // A read past the writes held back (SQLite's look past the journal's end before its
        // sync) goes with them, side by side.
        if (j->held.allBefore(offset))
            return j->held.send(
                f, j->below, [&] { return j->below->xRead(f, buffer, amount, offset); },
                j->sideBySide());
        const int rc = send(f);
        return rc != SQLITE_OK ? rc : j->below->xRead(f, buffer, amount, offset);
    }
    static int truncate(sqlite3_file *f, sqlite3_int64 size)
    {
        of(f)->forgetLookPast();
        of(f)->writtenAhead = {};
        if (size == 0)
            of(f)->lostRecords = SQLITE_OK;
        of(f)->end = std::min<qint64>(of(f)->end, size);
        int rc = send(f);
        if (rc == SQLITE_OK)
            rc = opened(f);
        return rc != SQLITE_OK ? rc : of(f)->below->xTruncate(f, size);
    }
    static int sync(sqlite3_file *f, int flags)
    {
        if (of(f)->lostRecords != SQLITE_OK)
            return of(f)->lostRecords;
        int rc = send(f);
        if (rc == SQLITE_OK)
            rc = opened(f);
        return rc != SQLITE_OK ? rc : of(f)->below->xSync(f, flags);
    }
    static int fileSize(sqlite3_file *f, sqlite3_int64 *size)
    {
        HeldJournal *j = of(f);
        if (j->lostRecords != SQLITE_OK)
            return j->lostRecords;
        int rc = send(f);
        if (rc == SQLITE_OK)
            rc = opened(f);
        // A record written ahead that SQLite has not written (it gave up the commit, and a
        // rollback counts the records by the journal's size): the journal is cut back to
        // SQLite's own end first, so that every record it finds there is its own.
        if (rc == SQLITE_OK && j->writtenAhead.offset >= 0 &&
            j->end < j->writtenAhead.offset + j->writtenAhead.bytes.size()) {
            j->writtenAhead = {};
            rc = j->below->xTruncate(f, j->end);
        }
        return rc != SQLITE_OK ? rc : j->below->xFileSize(f, size);
    }
    static int fileControl(sqlite3_file *f, int op, void *arg)
    {
        int rc = send(f);
        if (rc == SQLITE_OK)
            rc = opened(f);
        return rc != SQLITE_OK ? rc : of(f)->below->xFileControl(f, op, arg);
    }
    static int close(sqlite3_file *f)
    {
        HeldJournal *j = of(f);
        const int sent = send(f);
        // A journal never opened (nothing asked of it), or whose open failed: nothing below.
        const int rc = j->below ? j->below->xClose(f) : SQLITE_OK;
        f->pMethods = nullptr;
        delete j;
        return sent != SQLITE_OK ? sent : rc;
    }

    // The requests of a journal not opened yet that go below as they are: the file opened
    // first.
    template <auto Method, typename... Args>
    static int openedFirst(sqlite3_file *f, Args... args)
    {
        const int rc = opened(f);
        return rc != SQLITE_OK ? rc : (of(f)->below->*Method)(f, args...);
    }
    static int sectorSizeOpened(sqlite3_file *f)
    {
        return opened(f) != SQLITE_OK ? 512 : of(f)->below->xSectorSize(f);
    }
    static int deviceOpened(sqlite3_file *f)
    {
        return opened(f) != SQLITE_OK ? 0 : of(f)->below->xDeviceCharacteristics(f);
    }

    // A journal of a slow link whose open waits for its first request that needs the file
    // (`opening`); its writes held back from the first.
    static void putOff(sqlite3_file *f, sqlite3_vfs *vfs, const char *name, int flags)
    {
        auto *j = new HeldJournal;
        j->putOffSlow = true;
        j->opening = {vfs, name, flags, SQLITE_OK};
        j->below = nullptr;
        j->methods = {};
        j->methods.iVersion = 1;
        j->methods.xClose = &HeldJournal::close;
        j->methods.xRead = &HeldJournal::read;
        j->methods.xWrite = &HeldJournal::write;
        j->methods.xTruncate = &HeldJournal::truncate;
        j->methods.xSync = &HeldJournal::sync;
        j->methods.xFileSize = &HeldJournal::fileSize;
        j->methods.xLock = &openedFirst<&sqlite3_io_methods::xLock, int>;
        j->methods.xUnlock = &openedFirst<&sqlite3_io_methods::xUnlock, int>;
        j->methods.xCheckReservedLock = &openedFirst<&sqlite3_io_methods::xCheckReservedLock, int *>;
        j->methods.xFileControl = &HeldJournal::fileControl;
        j->methods.xSectorSize = &HeldJournal::sectorSizeOpened;
        j->methods.xDeviceCharacteristics = &HeldJournal::deviceOpened;
        f->pMethods = &j->methods;
    }

    static void wrap(sqlite3_file *f)
    {
        if (!f || !f->pMethods || f->pMethods->xWrite == &HeldJournal::write)
            return;
        auto *j = new HeldJournal;
        j->adopt(f);
    }

    // The file below, as its open made it, under this journal's methods.
    void adopt(sqlite3_file *f)
    {
        HeldJournal *j = this;
        j->link = linkTimeOf(f);
        j->methods = *f->pMethods;
        j->below = f->pMethods;
        j->methods.xWrite = &HeldJournal::write;
        j->methods.xRead = &HeldJournal::read;
        j->methods.xTruncate = &HeldJournal::truncate;
        j->methods.xSync = &HeldJournal::sync;
        j->methods.xFileSize = &HeldJournal::fileSize;
        j->methods.xFileControl = &HeldJournal::fileControl;
        j->methods.xClose = &HeldJournal::close;
        f->pMethods = &j->methods;
    }
};

static_assert(std::is_standard_layout_v<HeldJournal>);

// The journal of the connection on this thread that holds its write lock over a slow link
// (WatchedFile::lock): opened when its records go (HeldJournal::putOff). Empty otherwise.
thread_local std::string slowJournalUnderWriteLock;

// A VFS over another one (the default as a connection opens), whose main journals are
// HeldJournals; every other request goes to the one below as it is.
struct HeldJournalVfs
{
    VfsOver over;

    static sqlite3_vfs *under(sqlite3_vfs *v) { return vfsBelow(v); }
    static int access(sqlite3_vfs *v, const char *name, int flags, int *out);

    static int open(sqlite3_vfs *v, const char *name, sqlite3_file *f, int flags, int *out)
    {
        if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && name && slowJournalUnderWriteLock == name) {
            HeldJournal::putOff(f, under(v), name, flags);
            if (out)
                *out = flags;
            return SQLITE_OK;
        }
        const int rc = under(v)->xOpen(under(v), name, f, flags, out);
        if (rc == SQLITE_OK && f->pMethods && (flags & SQLITE_OPEN_MAIN_JOURNAL)) {
            HeldJournal::wrap(f);
        }
        return rc;
    }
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
thread_local std::vector<LookAhead> looksAhead;

int HeldJournalVfs::access(sqlite3_vfs *v, const char *name, int flags, int *out)
{
    if (flags == SQLITE_ACCESS_EXISTS && name) {
        for (auto it = looksAhead.begin(); it != looksAhead.end(); ++it) {
            if (it->name == name) {
                const int rc = it->rc;
                *out = it->found;
                looksAhead.erase(it);
                return rc;
            }
        }
    }
    return under(v)->xAccess(under(v), name, flags, out);
}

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
    // (-1 before).
    qint64 structureVersion = -1;

    bool slow() const { return readTime.slow(); }
    // A write that failed leaves the pages kept in doubt: they go.
    int send(sqlite3_file *f)
    {
        const int rc = held.send(f, below);
        if (rc != SQLITE_OK) {
            dropPages();
            forgetSeen();
        }
        return rc;
    }

    static WatchedFile *of(sqlite3_file *f)
    {
        return reinterpret_cast<WatchedFile *>(const_cast<sqlite3_io_methods *>(f->pMethods));
    }

    void endWait()
    {
        if (!waiting)
            return;
        waiting = false;
        const qint64 ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(WaitClock::now() - since)
                .count();
        allNs += ns;
        if (toCommit)
            toCommitNs += ns;
    }

    void dropPages()
    {
        pages.clear();
        ahead = false;
        toCheck = false;
    }

    void forgetSeen()
    {
        seen.clear();
        seenValid = false;
    }

    // A whole page SQLite read or wrote, as it is in the file; the first read of the counter
    // under a lock tells whether the pages seen before are the file's still.
    void see(const void *bytes, int amount, qint64 offset)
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

    // The bytes read ahead at that place, when the file is still as they were read and they
    // lie within one page read ahead; nullptr otherwise.
    const char *aheadAt(int amount, qint64 offset) const
    {
        if (!ahead || pageSize == 0)
            return nullptr;
        const qint64 page = offset - offset % pageSize;
        const auto found = pages.find(page);
        if (found == pages.end() || offset + amount > page + found->second.size())
            return nullptr;
        return found->second.constData() + (offset - page);
    }

    // The bytes at that place as SQLite last read or wrote them, under a lock that found the
    // file unchanged since; nullptr otherwise.
    const char *seenAt(int amount, qint64 offset) const
    {
        if (!seenValid || counterToSee || level < SQLITE_LOCK_SHARED || pageSize == 0)
            return nullptr;
        const qint64 page = offset - offset % pageSize;
        const auto found = seen.find(page);
        if (found == seen.end() || offset + amount > page + found->second.size())
            return nullptr;
        return found->second.constData() + (offset - page);
    }

    void step() const
    {
        if (level >= SQLITE_LOCK_SHARED && events.step)
            events.step(events.arg);
    }

    // A read of the file that went to it: timed, and its page kept in mind for a write.
    int readBelow(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
    {
        if (std::exchange(counterAhead, false) && offset == CounterAt && amount == CounterBytes) {
            std::memcpy(buffer, counterAheadBytes, CounterBytes);
            return SQLITE_OK;
        }
        if (offset >= 0 && offset + amount <= firstPageAhead.size()) {
            std::memcpy(buffer, firstPageAhead.constData() + offset, size_t(amount));
            return SQLITE_OK;
        }
        // A page read beside the looks under this lock: the file's still.
        if (pageSize > 0 && amount == pageSize && offset % pageSize == 0) {
            if (const auto atLock = readAtLock.find(offset); atLock != readAtLock.end()) {
                std::memcpy(buffer, atLock->second.constData(), size_t(amount));
                return SQLITE_OK;
            }
        }
        int rc = SQLITE_OK;
        const auto readIt = [&] {
            const WaitClock::time_point asked = WaitClock::now();
            rc = below->xRead(f, buffer, amount, offset);
            readTime.took(WaitClock::now() - asked);
        };
        if (sqlite3_file *journal = journalToOpen()) {
            allAtOnce(2, [&](size_t i) {
                if (i == 0)
                    readIt();
                else
                    HeldJournal::opened(journal);
            });
        } else {
            readIt();
        }
        return rc;
    }

    // SQLite's journal under the write lock over a slow link when its open was put off and
    // has not been made (HeldJournal::putOff): it goes beside the connection's next request
    // of the file that waits for an answer (a page read, the lock raised to commit).
    sqlite3_file *journalToOpen() const
    {
        sqlite3_file *journal = nullptr;
        if (level < SQLITE_LOCK_RESERVED || !db ||
            sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) != SQLITE_OK ||
            !HeldJournal::toOpen(journal))
            return nullptr;
        return journal;
    }

    static bool innerPage(const void *bytes, int amount, qint64 offset)
    {
        const auto *b = static_cast<const uchar *>(bytes);
        const int header = offset == 0 ? 100 : 0;
        return amount > header && (b[header] == 2 || b[header] == 5);
    }

    // A page the write read or wrote, as it is now; or, outside a write, a page that a read
    // went through (a tree's inner page kept as it is now, to tell what changed in it).
    void remember(const void *bytes, int amount, sqlite3_int64 offset)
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

    static int read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
    {
        WatchedFile *w = of(f);
        int rc = w->send(f);
        if (rc != SQLITE_OK)
            return rc;
        if (w->toCheck) {
            // SQLite's first read under a new lock, the counter's bytes: the pages read ahead
            // are the file's still when they are the same.
            rc = w->readBelow(f, buffer, amount, offset);
            const bool same = rc == SQLITE_OK && !w->pages.empty() && offset <= CounterAt &&
                              offset + amount >= CounterAt + CounterBytes &&
                              std::memcmp(static_cast<char *>(buffer) + (CounterAt - offset),
                                          w->counter, CounterBytes) == 0;
            if (same) {
                w->toCheck = false;
                w->ahead = true;
            } else {
                // Another connection committed since: the file cannot change while this
                // lock is held, so the pages are read again now, all at once, for the write
                // that comes; under a lock that is not a write's, once it takes the write lock.
                // Pages a read fetched for itself, out of date at the lock of a read, ask for
                // no fetch; at the lock of a write announced, the write's pages come whatever
                // was kept (a read's pages then would leave its statements to walk their trees
                // a level a round trip under the write lock).
                const bool forRead = std::exchange(w->forRead, false);
                w->dropPages();
                if (rc == SQLITE_OK && w->slow()) {
                    if (w->announced)
                        w->fetchPages(f);
                    else if (!forRead)
                        w->refetch = true;
                }
            }
        } else if (const char *ahead = w->aheadAt(amount, offset)) {
            std::memcpy(buffer, ahead, size_t(amount));
        } else if (const char *had = w->seenAt(amount, offset)) {
            std::memcpy(buffer, had, size_t(amount));
        } else if (const std::vector<qint64> beside = amount == w->pageSize
                                                          ? w->neighboursToReadWith(offset)
                                                          : std::vector<qint64>();
                   !beside.empty()) {
            std::vector<qint64> wanted{offset};
            wanted.insert(wanted.end(), beside.begin(), beside.end());
            std::vector<QByteArray> read = w->readAll(f, wanted);
            if (read[0].size() == amount)
                std::memcpy(buffer, read[0].constData(), size_t(amount));
            else
                rc = w->readBelow(f, buffer, amount, offset);
            for (size_t i = 1; i < wanted.size(); ++i) {
                if (read[i].size() == w->pageSize)
                    w->pages.emplace(wanted[i], std::move(read[i]));
            }
        } else {
            rc = w->readBelow(f, buffer, amount, offset);
        }
        if (rc == SQLITE_OK) {
            if (!w->counterRead && w->level >= SQLITE_LOCK_SHARED && offset <= CounterAt &&
                offset + amount >= CounterAt + 4) {
                w->counterRead = true;
                w->counterAtLock =
                    qFromBigEndian<quint32>(static_cast<const char *>(buffer) + (CounterAt - offset));
            }
            w->remember(buffer, amount, offset);
            w->see(buffer, amount, offset);
            if (offset == 0)
                w->firstPageRead(f, buffer, amount);
            if (!w->pendingWays.empty() && !w->counterToSee && w->level == SQLITE_LOCK_SHARED)
                w->walk(f, std::exchange(w->pendingWays, {}));
        }
        w->step();
        return rc;
    }

    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
    {
        WatchedFile *w = of(f);
        w->counterAhead = false;
        w->firstPageAhead.clear();
        w->readAtLock.clear();
        if (offset <= StructureVersionAt && offset + amount >= StructureVersionAt + 4)
            w->structureVersion = qFromBigEndian<quint32>(static_cast<const char *>(buffer) +
                                                          (StructureVersionAt - offset));
        // A page the write makes (a tree's new last page, where the next rows go) is read
        // by the next one as much as those it read.
        w->remember(buffer, amount, offset);
        // The connection's own commit changes the counter: the pages it did not write are
        // still the file's.
        if (w->ahead && offset <= CounterAt && offset + amount >= CounterAt + CounterBytes)
            std::memcpy(w->counter, static_cast<const char *>(buffer) + (CounterAt - offset),
                        CounterBytes);
        if (!w->pages.empty()) {
            for (auto it = w->pages.begin(); it != w->pages.end();) {
                if (it->first < offset + amount && offset < it->first + it->second.size())
                    it = w->pages.erase(it);
                else
                    ++it;
            }
        }
        if (w->seenValid) {
            if (offset <= CounterAt && offset + amount >= CounterAt + CounterBytes)
                std::memcpy(w->seenCounter,
                            static_cast<const char *>(buffer) + (CounterAt - offset), CounterBytes);
            for (auto it = w->seen.begin(); it != w->seen.end();) {
                if (it->first < offset + amount && offset < it->first + it->second.size())
                    it = w->seen.erase(it);
                else
                    ++it;
            }
            w->see(buffer, amount, offset);
        }
        // A whole page written is the file's as it is written (SQLite reads nothing back
        // before the held writes go): kept, so that the next write's fetch of its trees'
        // paths finds it.
        if (w->ahead && w->pageSize > 0 && amount == w->pageSize && offset % amount == 0 &&
            w->pages.size() < 4 * MostPagesAhead)
            w->pages.emplace(offset, QByteArray(static_cast<const char *>(buffer), amount));
        w->step();
        if (w->level == SQLITE_LOCK_EXCLUSIVE && w->events.changes) {
            w->events.changes(w->events.arg, buffer, amount, offset);
            // Its own commit's counter is the one a write of its after it began with.
            if (offset <= CounterAt && offset + amount >= CounterAt + 4) {
                w->counterRead = true;
                w->counterAtLock = qFromBigEndian<quint32>(static_cast<const char *>(buffer) +
                                                           (CounterAt - offset));
            }
        }
        if (w->slow() && w->held.hold(buffer, amount, offset))
            return SQLITE_OK;
        int rc = w->send(f);
        if (rc == SQLITE_OK)
            rc = w->below->xWrite(f, buffer, amount, offset);
        if (rc != SQLITE_OK) {
            w->dropPages();
            w->forgetSeen();
        }
        return rc;
    }

    static int truncate(sqlite3_file *f, sqlite3_int64 size)
    {
        WatchedFile *w = of(f);
        w->counterAhead = false;
        w->firstPageAhead.clear();
        w->readAtLock.clear();
        w->dropPages();
        w->forgetSeen();
        if (w->level == SQLITE_LOCK_EXCLUSIVE && w->events.changes)
            w->events.changes(w->events.arg, nullptr, 0, size);
        int rc = w->send(f);
        if (rc == SQLITE_OK)
            rc = w->below->xTruncate(f, size);
        w->step();
        return rc;
    }

    static int sync(sqlite3_file *f, int flags)
    {
        WatchedFile *w = of(f);
        w->step();
        if (w->level == SQLITE_LOCK_EXCLUSIVE && w->events.changesGo)
            w->events.changesGo(w->events.arg, false);
        int rc = w->send(f);
        if (rc == SQLITE_OK)
            rc = w->below->xSync(f, flags);
        if (rc != SQLITE_OK) {
            w->dropPages();
            w->forgetSeen();
        }
        w->step();
        return rc;
    }

    static int fileSize(sqlite3_file *f, sqlite3_int64 *size)
    {
        WatchedFile *w = of(f);
        const int rc = w->send(f);
        return rc != SQLITE_OK ? rc : w->below->xFileSize(f, size);
    }

    static int fileControl(sqlite3_file *f, int op, void *arg)
    {
        WatchedFile *w = of(f);
        const int rc = w->send(f);
        return rc != SQLITE_OK ? rc : w->below->xFileControl(f, op, arg);
    }

    // Of a read's lock (not a write's announced, whose pages come with the counter's check):
    // the inner pages of the trees its latest reads went through, then those of its last
    // write (as last seen), added to `more` (up to MostInnerAtLock in all): read beside the
    // looks, they serve SQLite's walk down those trees again, which would otherwise read
    // them a level a round trip once another connection has committed. Read for nothing
    // (in the same round trip) when nobody committed since, or the read goes elsewhere.
    void innerAtLock(std::vector<qint64> &more) const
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
        if (!lastWrites.empty()) {
            for (const qint64 offset : lastWrites.back()) {
                const auto page = known.find(offset);
                if (page != known.end() &&
                    innerPage(page->second.constData(), int(page->second.size()), offset))
                    add(offset);
            }
        }
    }

    // Whether the write announced will fetch its pages at its lock whatever the counter read
    // there: none are kept, or the file's counter as the write last looked at it is not the
    // one they were read at (another connection committed since). Not known otherwise: the
    // counter read at the lock tells, and nothing is read for nothing beside it.
    bool keptOutOfDate() const
    {
        return pages.empty() ||
               (counterAnnounced && *counterAnnounced != qFromBigEndian<quint32>(counter));
    }

    // Over a slow link, once SQLite holds its first lock of the file: what it asks next, one
    // request after the other (whether a journal is there to play back, the file's counter,
    // whether a write-ahead log is there), asked side by side now, under that lock. The
    // counter goes only when no journal was found: one played back changes the file.
    void lookAhead(sqlite3_file *f)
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

    // SQLite's read of the file's first page under its lock. When the structure's version on
    // it is not the one the connection saw last, another connection changed the structure,
    // and SQLite reads the structure's b-tree anew, a page at a time: over a slow link its
    // pages are fetched first (structureSeen).
    void firstPageRead(sqlite3_file *f, const void *bytes, int amount)
    {
        if (level < SQLITE_LOCK_SHARED || amount < StructureVersionAt + 4)
            return;
        const qint64 version =
            qFromBigEndian<quint32>(static_cast<const char *>(bytes) + StructureVersionAt);
        const bool changed = structureVersion >= 0 && version != structureVersion;
        structureVersion = version;
        if (changed && amount == pageSize)
            structureSeen(f, QByteArray(static_cast<const char *>(bytes), amount));
    }

    // Over a slow link, under SQLite's lock once it has read the file's counter: the pages of
    // the file's structure (its b-tree from the first page, given), a level of the tree at a
    // time, each level's pages side by side, kept as the pages SQLite has seen under this
    // counter (seenAt), from where a read of the structure takes them rather than one request
    // a page. The first page is taken from what was read under the lock when not given.
    void structureSeen(sqlite3_file *f, QByteArray first = {})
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

    // The looks made ahead that SQLite has not asked for go with the lock they were made
    // under.
    void forgetLooks()
    {
        counterAhead = false;
        firstPageAhead.clear();
        readAtLock.clear();
        std::erase_if(looksAhead, [this](const LookAhead &look) { return look.owner == this; });
    }

    // The file's first page as it is, when the connection knows it for sure (read or written
    // under a lock that found the file unchanged since, or read ahead and found so); empty
    // otherwise.
    QByteArray firstPageNow() const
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

    // Over a slow link, SQLite raising its lock to commit: what the journal needs goes beside
    // that request, not after its answer: the records held back, and SQLite's look past
    // them, which it makes next. When the file's first page's record is still to come
    // (SQLite writes it once the lock is raised, a round trip of its own before the journal's
    // sync), it goes with them, written ahead from the page as the file holds it (the
    // journal keeps SQLite's own bytes whatever they are: HeldJournal::writtenAlready); when
    // that page is not known, the records wait for it and go with it as SQLite syncs the
    // journal, and only a journal not opened yet is opened beside the lock. Either way every
    // record goes before the journal's sync, and the file's pages still wait for it.
    int lockBesideJournal(sqlite3_file *f, int level)
    {
        sqlite3_file *journal = nullptr;
        if (level != SQLITE_LOCK_EXCLUSIVE || this->level != SQLITE_LOCK_RESERVED || !slow() ||
            !db || sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) != SQLITE_OK ||
            !HeldJournal::isHeld(journal))
            return below->xLock(f, level);
        const HeldJournal *j = HeldJournal::of(journal);
        const QByteArray firstPage = j->firstPageToCome() ? firstPageNow() : QByteArray();
        const bool recordsWait = j->held.runs.empty() ||
                                 (j->firstPageToCome() && j->firstPageRecord(firstPage).isEmpty());
        if (recordsWait && !HeldJournal::toOpen(journal))
            return below->xLock(f, level);
        int rc = SQLITE_OK;
        int sent = SQLITE_OK;
        allAtOnce(2, [&](size_t i) {
            if (i == 0)
                rc = below->xLock(f, level);
            else if (recordsWait)
                sent = HeldJournal::opened(journal);
            else
                sent = HeldJournal::sendWithLookPast(journal, firstPage);
        });
        // A journal that could not be opened or written: SQLite finds it so at its next
        // request of it (its sync at the latest), which fails.
        if (sent != SQLITE_OK && HeldJournal::of(journal)->lostRecords == SQLITE_OK)
            HeldJournal::of(journal)->lostRecords = sent;
        return rc;
    }

    static int lock(sqlite3_file *f, int level)
    {
        WatchedFile *w = of(f);
        if (const int sent = w->send(f); sent != SQLITE_OK)
            return sent;
        const WaitClock::time_point asked = WaitClock::now();
        const int rc = w->lockBesideJournal(f, level);
        if (rc == SQLITE_BUSY) {
            if (!w->waiting) {
                w->waiting = true;
                w->toCommit = level == SQLITE_LOCK_EXCLUSIVE;
                w->since = asked;
            }
        } else {
            w->endWait();
        }
        if (rc == SQLITE_OK && level > w->level) {
            const int was = w->level;
            w->level = level;
            if (was == SQLITE_LOCK_NONE && w->events.readBegan)
                w->events.readBegan(w->events.arg);
            if (was == SQLITE_LOCK_NONE) {
                w->counterToSee = true;
                w->lookAhead(f);
            }
            // Another connection may have committed since the lock was let go (and a write
            // that comes fetches its pages).
            if (was == SQLITE_LOCK_NONE &&
                (!w->pages.empty() || (w->announced && w->wantsPages()))) {
                w->ahead = false;
                w->toCheck = true;
            }
            if (level == SQLITE_LOCK_EXCLUSIVE && w->events.exclusive)
                w->events.exclusive(w->events.arg, w->slow(), w->counterRead, w->counterAtLock);
            if (was < SQLITE_LOCK_RESERVED && level >= SQLITE_LOCK_RESERVED) {
                if (w->slow() && !w->journalName.empty())
                    slowJournalUnderWriteLock = w->journalName;
                w->writeReads.clear();
                if (w->events.began)
                    w->events.began(w->events.arg);
                w->announced = false;
                if (std::exchange(w->refetch, false) && w->slow() && !w->ahead)
                    w->fetchPages(f);
                if (!w->pendingWays.empty())
                    w->walk(f, std::exchange(w->pendingWays, {}));
            }
        }
        return rc;
    }

    // Letting go of a lock ends a wait given up.
    static int unlock(sqlite3_file *f, int level)
    {
        WatchedFile *w = of(f);
        w->endWait();
        if (const int sent = w->send(f); sent != SQLITE_OK)
            return sent;
        if (w->level == SQLITE_LOCK_EXCLUSIVE && level < SQLITE_LOCK_EXCLUSIVE &&
            w->events.changesGo)
            w->events.changesGo(w->events.arg, true);
        const int rc = w->below->xUnlock(f, level);
        if (rc == SQLITE_OK && level < w->level) {
            const int was = w->level;
            w->level = level;
            if (was >= SQLITE_LOCK_RESERVED && level < SQLITE_LOCK_RESERVED) {
                w->noJournalPutOff();
                if (!w->writeReads.empty()) {
                    w->lastWrites.push_back(std::move(w->writeReads));
                    w->readInner.clear();
                    w->readLeaves.clear();
                    if (w->lastWrites.size() > RememberedWrites)
                        w->lastWrites.pop_front();
                    if (!w->known.empty()) {
                        const std::vector<qint64> wanted = w->wantedPages();
                        std::erase_if(w->known, [&wanted](const auto &page) {
                            return std::find(wanted.begin(), wanted.end(), page.first) ==
                                   wanted.end();
                        });
                    }
                }
                w->writeReads.clear();
                w->walkedTables.clear();
                w->announced = false;
                if (w->events.ended)
                    w->events.ended(w->events.arg);
            }
            if (level == SQLITE_LOCK_NONE) {
                w->heldTogether = false;
                w->counterRead = false;
                w->forgetLooks();
                w->ahead = false;
                w->toCheck = false;
                w->pendingWays.clear();
                w->walkedTables.clear();
                if (w->events.readEnded)
                    w->events.readEnded(w->events.arg);
            }
        }
        return rc;
    }

    // A journal opened from now on is opened at once.
    void noJournalPutOff() const
    {
        if (!journalName.empty() && slowJournalUnderWriteLock == journalName)
            slowJournalUnderWriteLock.clear();
    }

    static int close(sqlite3_file *f)
    {
        WatchedFile *w = of(f);
        togetherScopesOpen -= w->togetherScopes;
        w->noJournalPutOff();
        w->forgetLooks();
        const int sent = w->send(f);
        const int rc = w->below->xClose(f);
        f->pMethods = nullptr;
        delete w;
        return sent != SQLITE_OK ? sent : rc;
    }

    // Whether there are pages to fetch for a write: those of the last writes, or those the
    // reads since went through.
    bool wantsPages() const
    {
        return !lastWrites.empty() || !readInner.empty() || !readLeaves.empty();
    }

    // The pages of the last writes (their union, the latest first), the header's first, then
    // those that the reads since went through.
    std::vector<qint64> wantedPages() const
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

    // The roots of every tree of the tables whose trees the reads since the last write went
    // through (the root of one of them among the pages they read): a write after those
    // reads goes through the table's other trees as well (an index the reads did not use).
    std::vector<qint64> rootsOfTablesRead() const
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

    // The pages that an inner page of a tree (a table's or an index's) points to; none for
    // another page (a leaf among them).
    std::vector<qint64> childrenOf(qint64 offset, const QByteArray &page) const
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

    // The pages that inner pages fetched again point to and did not before (every one, for a
    // leaf that has grown into an inner page): where rows went since (a page split, rows added
    // at a tree's end), and what the write will read.
    std::vector<qint64> newChildren() const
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

    // Reads `wanted` all at once; the pages read, empty where a read failed. The write's
    // steps are told while they are on their way.
    std::vector<QByteArray> readAll(sqlite3_file *f, const std::vector<qint64> &wanted)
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

    // The pages at `wanted`, as readAll gives them: those read beside the looks under this
    // lock (the first page among them) taken from there, the others read side by side.
    std::vector<QByteArray> readUnderLock(sqlite3_file *f, const std::vector<qint64> &wanted)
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

    // The inner page held (read ahead, or seen under this lock) that points to the page at
    // `offset`, with its place; none when no page held does.
    std::optional<std::pair<qint64, QByteArray>> heldParentOf(qint64 offset) const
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

    bool pageHeld(qint64 offset) const
    {
        return pages.contains(offset) || (seenValid && !counterToSee && seen.contains(offset));
    }

    // Of the indexes' leaves read ahead, those that would not hold another entry like their
    // largest (where entries alike go, a write's next one splits them): the neighbours SQLite
    // reads as it splits each, not held nor among `besides`, at most `most`.
    std::vector<qint64> splitNeighboursAhead(const std::vector<qint64> &besides, size_t most) const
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

    // Under the write lock, a page SQLite reads that is not held, a child of an inner page
    // held whose other children within two places of it SQLite has read under this lock: it
    // goes from one child to its neighbours (a split's balance, which reads up to two
    // neighbours one after the other; a walk along the leaves). Those neighbours not held
    // come with it, side by side.
    std::vector<qint64> neighboursToReadWith(qint64 offset) const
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

    // Reads the pages of the last writes all at once, under a lock of SQLite's (no commit of
    // another connection comes meanwhile), and keeps them with the header's counter; then,
    // all at once again, the pages that their inner pages point to since they were last read.
    void fetchPages(sqlite3_file *f)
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

    // The pages at those places, from those kept while they are the file's, the others read
    // side by side and kept with them (and, when none were kept, the header's page for its
    // counter); a page that could not be read is left out. Under a lock of SQLite's.
    std::unordered_map<qint64, QByteArray> pagesAt(sqlite3_file *f, std::vector<qint64> wanted)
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

    // Walks the ways down a level at a time, each level's pages side by side (the header's
    // page with the first, for the structure's version), keeping the pages as those read
    // ahead; none when the structure changed since its trees were learned.
    void walk(sqlite3_file *f, std::vector<WayDown> ways)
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

sqlite3_file *mainFileOf(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return nullptr;
    return file;
}

// The watch of the connection's main file when it has one already (none is made).
WatchedFile *watchedAlready(sqlite3 *db)
{
    sqlite3_file *file = mainFileOf(db);
    return file && file->pMethods->xLock == &WatchedFile::lock ? WatchedFile::of(file) : nullptr;
}

WatchedFile *watched(sqlite3 *db)
{
    sqlite3_file *file = mainFileOf(db);
    if (!file)
        return nullptr;
    if (file->pMethods->xLock == &WatchedFile::lock)
        return WatchedFile::of(file);
    auto *w = new WatchedFile;
    w->methods = *file->pMethods;
    w->below = file->pMethods;
    w->methods.xRead = &WatchedFile::read;
    w->methods.xWrite = &WatchedFile::write;
    w->methods.xTruncate = &WatchedFile::truncate;
    w->methods.xSync = &WatchedFile::sync;
    w->methods.xLock = &WatchedFile::lock;
    w->methods.xUnlock = &WatchedFile::unlock;
    w->methods.xClose = &WatchedFile::close;
    w->methods.xFileSize = &WatchedFile::fileSize;
    w->methods.xFileControl = &WatchedFile::fileControl;
    w->db = db;
    sqlite3_vfs *own = nullptr;
    // The looks go below the connection's own VFS (the held journal's, whose own looks
    // answer those made ahead).
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &own) == SQLITE_OK && own &&
        own->xAccess == &HeldJournalVfs::access) {
        w->looksBelow = vfsBelow(own);
        if (const char *name = sqlite3_db_filename(db, "main"); name && *name) {
            if (const char *journal = sqlite3_filename_journal(name))
                w->journalName = journal;
            if (const char *wal = sqlite3_filename_wal(name))
                w->walName = wal;
        }
    }
    file->pMethods = &w->methods;
    return w;
}

// A number the connection answers from one statement (-1 when it does not).
int numberOf(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

} // namespace

const char *heldJournalVfs()
{
    static std::mutex lock;
    static auto *made = new std::map<sqlite3_vfs *, HeldJournalVfs *>;
    const std::lock_guard<std::mutex> guard(lock);
    // Every request to the file through a layer that lets the program answer while one
    // crosses a slow link.
    sqlite3_vfs *below = answeringVfs(sqlite3_vfs_find(nullptr));
    if (!below)
        return nullptr;
    HeldJournalVfs *&shim = (*made)[below];
    if (!shim) {
        shim = new HeldJournalVfs;
        passEverythingBelow(shim->over, below,
                            "ovixian-journal-" + std::to_string(reinterpret_cast<quintptr>(below)));
        sqlite3_vfs &v = shim->over.vfs;
        v.xOpen = &HeldJournalVfs::open;
        v.xAccess = &HeldJournalVfs::access;
        sqlite3_vfs_register(&v, 0);
    }
    return shim->over.name.c_str();
}

LockWaits lockWaits(sqlite3 *db)
{
    WatchedFile *w = watched(db);
    if (!w)
        return {};
    return {w->allNs.load() / 1'000'000, w->toCommitNs.load() / 1'000'000};
}

void watchMainFile(sqlite3 *db, const WriteEvents &events)
{
    if (WatchedFile *w = watched(db))
        w->events = events;
}

void sideBySide(size_t count, const std::function<void(size_t)> &work)
{
    if (count > 0)
        allAtOnce(count, work);
}

SideBySideRun sideBySideRun()
{
    return thisRun;
}

bool readsCrossASlowLink(sqlite3 *db)
{
    const WatchedFile *w = watched(db);
    return w && w->slow();
}

bool readsMayCrossASlowLink(sqlite3 *db)
{
    const WatchedFile *w = watched(db);
    return w && (w->slow() || w->readTime.lastSlow());
}

bool willReadAhead(sqlite3 *db)
{
    const WatchedFile *w = watched(db);
    return w && w->wantsPages() && w->pageSize > 0 && w->slow() &&
           sqlite3_txn_state(db, nullptr) == SQLITE_TXN_NONE;
}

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

namespace {

// The file's structure fetched a level at a time (below).
void fetchStructure(WatchedFile *w, sqlite3_file *f, int pageSize);

// The trees learned for the writes of a table (its name in any case); nullptr when none.
const TableTrees *tableTreesOf(const WatchedFile *w, const QByteArray &name)
{
    const QByteArray table = name.toLower();
    const auto found = std::find_if(w->tables.begin(), w->tables.end(),
                                    [&](const TableTrees &t) { return t.name == table; });
    return found != w->tables.end() ? &*found : nullptr;
}

// Ends a read transaction begun here.
void endRead(sqlite3 *db)
{
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (sqlite3_get_autocommit(db) == 0)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// The read that a read ahead held together left open, taken to go on under (true) while its
// lock is younger than ReadsHeldTogetherMs; an older one is ended.
bool takeReadHeldTogether(sqlite3 *db, WatchedFile *w)
{
    if (!w || !std::exchange(w->heldTogether, false) ||
        sqlite3_txn_state(db, nullptr) != SQLITE_TXN_READ)
        return false;
    if (WaitClock::now() - w->heldTogetherSince < std::chrono::milliseconds(ReadsHeldTogetherMs))
        return true;
    endRead(db);
    return false;
}

} // namespace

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

} // namespace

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
