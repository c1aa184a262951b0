/*
 * Puts a layer between SQLite and its default VFS that makes a local file answer like one across a
 * slow link, and measures what crosses it. SlowLinkFile wraps each opened file: a request to the
 * data file or its journal is counted, marked as under way, delayed, passed to the real file and,
 * when asked for, traced. SlowLink keeps the delays, the counts and the trace for all its files
 * under one mutex, which is never held during a sleep. Requests that overlap, or belong to one
 * side-by-side wave, count as a single round trip, so the figures show waiting and not just
 * traffic.
 */
#include "slowlink.h"

#include "platform/jet/busywait.h"
#include "platform/jet/lockwaits.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

namespace jet {

// Our file: SQLite's own file of the VFS below follows it in the same allocation.
struct SlowLinkFile
{
    // Must stay the first member: SQLite passes pointers to this base, and of() casts them back to
    // the whole struct.
    sqlite3_file base;
    sqlite3_file *real;
    SlowLink *link;
    bool delayed; // the data file or its journal
    bool journal; // the journal
    int level;    // SQLite's lock on it
    int heldReads; // reads since it was locked
    int ownRoundsAtLock; // the link's own round trips as it was locked
    std::chrono::steady_clock::time_point lockedSince;
    std::chrono::steady_clock::time_point writeSince; // the write lock taken

    static SlowLinkFile *of(sqlite3_file *f) { return reinterpret_cast<SlowLinkFile *>(f); }
    static sqlite3_file *below(sqlite3_file *f) { return of(f)->real; }

    using Clock = std::chrono::steady_clock;
    // Tells the link of a request of the file begun at `begun`, now answered, when it traces.
    template <typename Describe>
    static void traced(sqlite3_file *f, Clock::time_point begun, Describe describe)
    {
        // The description is a callable so that its text is built only while tracing is on.
        if (of(f)->delayed && of(f)->link->tracing())
            of(f)->link->traced(begun, std::string(of(f)->journal ? "journal " : "file ") +
                                           describe());
    }
    static const char *levelName(int level)
    {
        static const char *const names[] = {"none", "shared", "reserved", "pending", "exclusive"};
        return level >= 0 && level <= 4 ? names[level] : "?";
    }

    // Sleeps for a fixed time plus the time the bytes need. One megabyte per second is one byte
    // per microsecond, so the division gives microseconds directly: 4096 bytes at 10 MB/s add
    // 409.6. A speed of 0 adds nothing for the size.
    static void transfer(sqlite3_file *f, std::chrono::microseconds fixed, int bytes)
    {
        if (!of(f)->delayed)
            return;
        const SlowLink::Delays d = of(f)->link->delays();
        auto wait = std::chrono::duration<double, std::micro>(fixed);
        if (d.megabytesPerSecond > 0)
            wait += std::chrono::duration<double, std::micro>(bytes / d.megabytesPerSecond);
        if (wait.count() > 0)
            std::this_thread::sleep_for(wait);
    }
    // Half of a lock request's time before it reaches the file, half after.
    static std::chrono::microseconds halfLock(sqlite3_file *f)
    {
        return of(f)->delayed ? of(f)->link->delays().lock / 2 : std::chrono::microseconds(0);
    }
    // Counts a request of the file from its beginning to its answer (LinkCounts::rounds).
    struct UnderWay
    {
        // Null for files that aren't delayed, which turns both ends into no-ops. The destructor
        // pairs each beginning with its end on every way out of a request.
        SlowLink *link;
        UnderWay(sqlite3_file *f)
            : link(of(f)->delayed ? of(f)->link : nullptr)
        {
            if (link)
                link->underWay(true);
        }
        ~UnderWay()
        {
            if (link)
                link->underWay(false);
        }
    };
    template <typename Request>
    static int lockRequest(sqlite3_file *f, Request request)
    {
        if (of(f)->delayed)
            of(f)->link->count(&LinkCounts::locks);
        const UnderWay underWay(f);
        const auto half = halfLock(f);
        if (half.count() > 0)
            std::this_thread::sleep_for(half);
        // The real lock changes hands in the middle of the wait, so other connections meet it
        // before this caller has its answer, as they would over a link.
        const int rc = request();
        if (half.count() > 0)
            std::this_thread::sleep_for(halfLock(f));
        return rc;
    }

    static int close(sqlite3_file *f)
    {
        sqlite3_file *r = below(f);
        const UnderWay underWay(f);
        if (of(f)->delayed) {
            of(f)->link->count(&LinkCounts::closes);
            of(f)->link->halfRequest();
        }
        const Clock::time_point begun = Clock::now();
        // A real file without methods was never opened by the VFS below and has nothing to close.
        const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
        if (of(f)->delayed)
            of(f)->link->halfRequest();
        traced(f, begun, [] { return std::string("close"); });
        f->pMethods = nullptr;
        return rc;
    }
    static int read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
    {
        if (of(f)->delayed) {
            of(f)->link->count(&LinkCounts::reads);
            // Reads made while the file is unlocked belong to no hold and are left out of its
            // figure.
            if (of(f)->level != SQLITE_LOCK_NONE)
                ++of(f)->heldReads;
        }
        if (of(f)->delayed)
            of(f)->link->readBegins(true);
        const UnderWay underWay(f);
        const Clock::time_point begun = Clock::now();
        // The wait comes before the real read, so the bytes returned are those in the file at the
        // end of the delay.
        transfer(f, of(f)->link->delays().read, amount);
        const int rc = below(f)->pMethods->xRead(below(f), buffer, amount, offset);
        if (of(f)->delayed)
            of(f)->link->readBegins(false);
        traced(f, begun, [&] {
            return "read " + std::to_string(amount) + " at " + std::to_string(offset);
        });
        return rc;
    }
    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
    {
        if (of(f)->delayed)
            of(f)->link->count(&LinkCounts::writes);
        const UnderWay underWay(f);
        const Clock::time_point begun = Clock::now();
        transfer(f, of(f)->link->delays().write, amount);
        const int rc = below(f)->pMethods->xWrite(below(f), buffer, amount, offset);
        traced(f, begun, [&] {
            return "write " + std::to_string(amount) + " at " + std::to_string(offset);
        });
        return rc;
    }
    static int truncate(sqlite3_file *f, sqlite3_int64 size)
    {
        if (of(f)->delayed)
            of(f)->link->count(&LinkCounts::writes);
        const UnderWay underWay(f);
        const Clock::time_point begun = Clock::now();
        // Counted among the writes and given their fixed delay, but with no bytes to carry.
        transfer(f, of(f)->link->delays().write, 0);
        const int rc = below(f)->pMethods->xTruncate(below(f), size);
        traced(f, begun, [&] { return "truncate to " + std::to_string(size); });
        return rc;
    }
    static int sync(sqlite3_file *f, int flags)
    {
        if (of(f)->delayed)
            of(f)->link->count(&LinkCounts::syncs);
        const UnderWay underWay(f);
        const Clock::time_point begun = Clock::now();
        transfer(f, of(f)->link->delays().sync, 0);
        const int rc = below(f)->pMethods->xSync(below(f), flags);
        traced(f, begun, [] { return std::string("sync"); });
        return rc;
    }
    // Goes straight down: asking for the size is neither counted, delayed nor traced.
    static int fileSize(sqlite3_file *f, sqlite3_int64 *size)
    {
        return below(f)->pMethods->xFileSize(below(f), size);
    }
    static int lock(sqlite3_file *f, int level)
    {
        const Clock::time_point begun = Clock::now();
        // Kept because the level is already the new one by the time the trace is written.
        const int from = of(f)->level;
        const int rc = lockRequest(f, [&] { return below(f)->pMethods->xLock(below(f), level); });
        // A hold starts with the first lock from none, timed when the answer is back. The round
        // trips so far are noted here, so the lock request's own is not part of the hold.
        if (rc == SQLITE_OK && of(f)->level == SQLITE_LOCK_NONE && level != SQLITE_LOCK_NONE) {
            of(f)->lockedSince = std::chrono::steady_clock::now();
            of(f)->heldReads = 0;
            of(f)->ownRoundsAtLock = of(f)->link->ownRounds();
        }
        if (rc == SQLITE_OK && level > of(f)->level) {
            // The write lock begins when the level crosses RESERVED. Going from shared to reserved
            // starts it; going on from reserved to exclusive does not start it again.
            if (of(f)->delayed && of(f)->level < SQLITE_LOCK_RESERVED &&
                level >= SQLITE_LOCK_RESERVED) {
                of(f)->writeSince = std::chrono::steady_clock::now();
                of(f)->link->writeLocked(true);
            }
            of(f)->level = level;
        }
        traced(f, begun, [&] {
            return std::string("lock ") + levelName(from) + " to " + levelName(level) +
                   (rc == SQLITE_OK ? "" : rc == SQLITE_BUSY ? " busy" : " failed");
        });
        return rc;
    }
    static int unlock(sqlite3_file *f, int level)
    {
        const Clock::time_point begun = Clock::now();
        const int rc = lockRequest(f, [&] { return below(f)->pMethods->xUnlock(below(f), level); });
        // Traced before the hold is closed below: writeLocked() may print and clear the trace, and
        // this unlock belongs in it. The level is also still the old one here, as the text needs.
        traced(f, begun, [&] {
            return std::string("unlock ") + levelName(of(f)->level) + " to " + levelName(level);
        });
        if (rc == SQLITE_OK && level < of(f)->level) {
            // Only a full release ends the hold. Its time includes the unlock request's own delay,
            // since the clock is read after the answer.
            if (level == SQLITE_LOCK_NONE && of(f)->delayed)
                of(f)->link->held(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - of(f)->lockedSince)
                                      .count(),
                                  of(f)->heldReads, of(f)->ownRoundsAtLock);
            // Falling back to shared ends the write hold although the file stays locked for
            // reading.
            if (of(f)->delayed && of(f)->level >= SQLITE_LOCK_RESERVED &&
                level < SQLITE_LOCK_RESERVED)
                of(f)->link->writeLocked(false,
                                         std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - of(f)->writeSince)
                                             .count());
            // Set last, as both tests above compare against the level before the unlock.
            of(f)->level = level;
        }
        return rc;
    }
    static int checkReservedLock(sqlite3_file *f, int *out)
    {
        const Clock::time_point begun = Clock::now();
        const int rc = lockRequest(
            f, [&] { return below(f)->pMethods->xCheckReservedLock(below(f), out); });
        traced(f, begun, [] { return std::string("look at the write lock"); });
        return rc;
    }
    // One private operation is answered here instead of below: it hands the engine this link and
    // the function to call around its own marks, so they are delayed and counted too. A file that
    // isn't delayed passes the operation down like any other.
    static int fileControl(sqlite3_file *f, int op, void *arg)
    {
        // The engine's marks on the file cross the link too.
        if (op == detail::LinkRequestsFileControl && of(f)->delayed) {
            *static_cast<detail::LinkRequests *>(arg) = {of(f)->link, &SlowLink::markRequest};
            return SQLITE_OK;
        }
        return below(f)->pMethods->xFileControl(below(f), op, arg);
    }
    static int sectorSize(sqlite3_file *f) { return below(f)->pMethods->xSectorSize(below(f)); }
    static int deviceCharacteristics(sqlite3_file *f)
    {
        return below(f)->pMethods->xDeviceCharacteristics(below(f));
    }
    // The shared-memory calls pass through without delay or count.
    static int shmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
    {
        return below(f)->pMethods->xShmMap(below(f), region, size, extend, out);
    }
    static int shmLock(sqlite3_file *f, int offset, int n, int flags)
    {
        return below(f)->pMethods->xShmLock(below(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file *f) { below(f)->pMethods->xShmBarrier(below(f)); }
    static int shmUnmap(sqlite3_file *f, int deleteFlag)
    {
        return below(f)->pMethods->xShmUnmap(below(f), deleteFlag);
    }
    // No memory-mapped reads: each page goes through xRead and its delay.
    static int fetch(sqlite3_file *, sqlite3_int64, int, void **out)
    {
        *out = nullptr;
        return SQLITE_OK;
    }
    static int unfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
    {
        // fetch() hands out no page, so a null is the usual case and there is nothing to give
        // back.
        return page ? below(f)->pMethods->xUnfetch(below(f), offset, page) : SQLITE_OK;
    }

    static const sqlite3_io_methods methods;

    static int open(sqlite3_vfs *vfs, const char *name, sqlite3_file *f, int flags, int *outFlags)
    {
        auto *link = static_cast<SlowLink *>(vfs->pAppData);
        auto *file = of(f);
        // The real file starts right behind this struct. That memory exists because szOsFile, set
        // in SlowLink's constructor, adds both sizes.
        file->real = reinterpret_cast<sqlite3_file *>(file + 1);
        file->link = link;
        // Other files SQLite opens, such as temporary ones, are wrapped as well but run at full
        // speed.
        file->delayed = flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL);
        file->journal = flags & SQLITE_OPEN_MAIN_JOURNAL;
        file->level = SQLITE_LOCK_NONE;
        file->heldReads = 0;
        file->ownRoundsAtLock = 0;
        sqlite3_vfs *below = link->m_below;
        if (file->delayed) {
            link->count(&LinkCounts::opens);
            link->underWay(true);
            link->halfRequest();
        }
        const Clock::time_point begun = Clock::now();
        const int rc = below->xOpen(below, name, file->real, flags, outFlags);
        if (file->delayed)
            link->halfRequest();
        if (file->delayed)
            link->underWay(false);
        if (file->delayed && link->tracing())
            link->traced(begun, file->journal ? "journal open" : "file open");
        // SQLite calls xClose only on a file whose methods are set.
        f->pMethods = file->real->pMethods ? &methods : nullptr;
        return rc;
    }
};

// The entries are matched by position to SQLite's struct. Version 3 is the one that includes the
// shared-memory calls and fetch and unfetch.
const sqlite3_io_methods SlowLinkFile::methods = {
    3,
    SlowLinkFile::close,
    SlowLinkFile::read,
    SlowLinkFile::write,
    SlowLinkFile::truncate,
    SlowLinkFile::sync,
    SlowLinkFile::fileSize,
    SlowLinkFile::lock,
    SlowLinkFile::unlock,
    SlowLinkFile::checkReservedLock,
    SlowLinkFile::fileControl,
    SlowLinkFile::sectorSize,
    SlowLinkFile::deviceCharacteristics,
    SlowLinkFile::shmMap,
    SlowLinkFile::shmLock,
    SlowLinkFile::shmBarrier,
    SlowLinkFile::shmUnmap,
    SlowLinkFile::fetch,
    SlowLinkFile::unfetch,
};

// Starts from a copy of the default VFS and replaces only open, access and delete. The object's
// address in the name lets several links be registered side by side.
SlowLink::SlowLink(const Delays &delays)
    : m_vfs(new sqlite3_vfs)
    , m_below(sqlite3_vfs_find(nullptr))
    , m_name("ovixian-slowlink-" + std::to_string(reinterpret_cast<quintptr>(this)))
    , m_delays(delays)
{
    *m_vfs = *m_below;
    m_vfs->iVersion = std::min(m_below->iVersion, 3);
    // SQLite keeps this pointer, so the name must not change or move while the VFS is registered.
    m_vfs->zName = m_name.c_str();
    m_vfs->szOsFile = int(sizeof(SlowLinkFile)) + m_below->szOsFile;
    m_vfs->xOpen = SlowLinkFile::open;
    m_vfs->xAccess = SlowLink::access;
    m_vfs->xDelete = SlowLink::remove;
    m_vfs->pAppData = this;
    m_vfs->pNext = nullptr;
    // Registered but not made the default; use() does that.
    sqlite3_vfs_register(m_vfs, 0);
}

SlowLink::~SlowLink()
{
    // The VFS below becomes the default again before this one goes. Files opened through the link
    // point to it, so they must be closed before it is destroyed.
    if (sqlite3_vfs_find(nullptr) == m_vfs)
        sqlite3_vfs_register(m_below, 1);
    sqlite3_vfs_unregister(m_vfs);
    delete m_vfs;
}

void SlowLink::use(bool over)
{
    // Registering a VFS again only changes which one is the default. Connections already open keep
    // the one they were opened with.
    sqlite3_vfs_register(over ? m_vfs : m_below, 1);
}

SlowLink::Delays SlowLink::delays() const
{
    // Returns a copy, so that callers sleep without holding the mutex.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_delays;
}

void SlowLink::setDelays(const Delays &delays)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_delays = delays;
}

std::vector<qint64> SlowLink::takeHolds()
{
    // Hands over the list and leaves an empty one. Entry i here, in takeHoldReads() and in
    // takeHoldRounds() is the same hold, as long as no hold ends between the three calls.
    std::lock_guard<std::mutex> guard(m_lock);
    return std::exchange(m_holds, {});
}

std::vector<int> SlowLink::takeHoldReads()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::exchange(m_holdReads, {});
}

std::vector<int> SlowLink::takeHoldRounds()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::exchange(m_holdRounds, {});
}

int SlowLink::ownRounds() const
{
    // This total is never reset, unlike the counts, so a difference between two readings stays
    // right when takeCounts() is called in between.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ownRoundsEver;
}

LinkCounts SlowLink::takeCounts()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::exchange(m_counts, {});
}

LinkCounts SlowLink::takeWriteLockCounts()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::exchange(m_underWriteLock, {});
}

SlowLink::Wave SlowLink::currentWave()
{
    const detail::SideBySideRun run = detail::sideBySideRun();
    return {run.run, run.wave};
}

// Tells whether the wave was seen before and records it if not. Three requests of one wave get
// false, true, true, so they make one round trip at most, even if the first is answered before the
// last is sent. Callers hold m_lock.
bool SlowLink::WavesBegun::begun(const Wave &wave)
{
    // A request sent on its own is a round trip of its own.
    if (wave.run == 0)
        return false;
    if (std::find(m_waves.begin(), m_waves.end(), wave) != m_waves.end())
        return true;
    // The waves of the last few runs: a run's late threads come within it.
    constexpr size_t Kept = 256;
    // Waves are appended as they come, so the front one is the oldest.
    if (m_waves.size() == Kept)
        m_waves.erase(m_waves.begin());
    m_waves.push_back(wave);
    return false;
}

void SlowLink::readBegins(bool begins)
{
    const Wave wave = begins ? currentWave() : Wave{};
    std::lock_guard<std::mutex> guard(m_lock);
    if (!begins) {
        --m_readsUnderWay;
        return;
    }
    // begun() must be the first operand: it also records the wave. Were the counter tested first,
    // a wave starting beside another read would go unrecorded, and a later request of it could be
    // counted as a new round trip.
    if (!m_readWaves.begun(wave) && m_readsUnderWay == 0) {
        ++m_counts.readRounds;
        if (m_writeLocked > 0)
            ++m_underWriteLock.readRounds;
    }
    ++m_readsUnderWay;
}

void SlowLink::underWay(bool begins)
{
    const bool sentBeside = detail::requestsSentBeside();
    const Wave wave = begins ? currentWave() : Wave{};
    std::lock_guard<std::mutex> guard(m_lock);
    // A request sent beside the connection's own goes in the round trip of the one under way;
    // begun while none is (its thread started late), it is the connection's in none, and so
    // it stays to its answer.
    thread_local std::vector<bool> ownKept;
    bool own = !detail::requestsGoBeside();
    if (begins && own && sentBeside)
        own = m_ownUnderWay > 0;
    if (!begins) {
        --m_underWay;
        // The end must use the answer given at the beginning, because m_ownUnderWay may have
        // changed since; deciding anew could take off a request that was never added. The kept
        // answers form a stack for each thread, so nested requests have to end in reverse order.
        if (sentBeside && !ownKept.empty()) {
            own = ownKept.back();
            ownKept.pop_back();
        }
        if (own)
            --m_ownUnderWay;
        return;
    }
    if (sentBeside)
        ownKept.push_back(own);
    // A request that begins while another is under way shares its round trip: two that overlap
    // count one, two in succession count two.
    if (!m_waves.begun(wave) && m_underWay == 0) {
        ++m_counts.rounds;
        if (m_writeLocked > 0)
            ++m_underWriteLock.rounds;
    }
    ++m_underWay;
    // The connection's own requests are tallied a second time with their own counter and waves, so
    // requests sent beside them don't hide a wait of the connection.
    if (own) {
        if (!m_ownWaves.begun(wave) && m_ownUnderWay == 0) {
            ++m_counts.ownRounds;
            ++m_ownRoundsEver;
            if (m_writeLocked > 0)
                ++m_underWriteLock.ownRounds;
        }
        ++m_ownUnderWay;
    }
}

void SlowLink::writeLocked(bool taken, qint64 heldMs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Several connections can go through one link, so the write locks are counted; the trace's
    // zero point is taken when the first of them begins.
    if (taken && m_writeLocked == 0)
        m_writeSince = std::chrono::steady_clock::now();
    m_writeLocked += taken ? 1 : -1;
    if (!taken)
        m_writeHolds.push_back(heldMs);
    // The trace is dropped at the end of a hold whether or not it was long enough to be told, so
    // the next one starts empty. A threshold of 0 turns tracing off.
    if (m_writeLocked == 0 && m_traceOverMs > 0) {
        if (heldMs >= m_traceOverMs)
            tellTrace(heldMs);
        m_trace.clear();
    }
}

void SlowLink::traceWriteHoldsOver(qint64 ms)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_traceOverMs = ms;
}

bool SlowLink::tracing() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_traceOverMs > 0;
}

void SlowLink::traced(std::chrono::steady_clock::time_point begun, std::string what)
{
    // Read before the mutex is taken, so a wait for it doesn't lengthen the request.
    const auto ended = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(m_lock);
    // Those since the last hold ended: the hold's and those that led to it.
    constexpr size_t MostTraced = 4000;
    // Asked again under the lock, since tracing may have been turned off after the caller looked.
    if (m_traceOverMs == 0)
        return;
    // Drops the older half at once, 2000 of 4000 entries, instead of shifting the whole list for
    // each new one.
    if (m_trace.size() >= MostTraced)
        m_trace.erase(m_trace.begin(), m_trace.begin() + MostTraced / 2);
    m_trace.push_back({begun, ended, std::move(what)});
}

// Called under m_lock.
void SlowLink::tellTrace(qint64 heldMs)
{
    // Entries are added as requests end, so overlapping ones can be out of order until they are
    // sorted by their beginning.
    std::sort(m_trace.begin(), m_trace.end(),
              [](const Traced &a, const Traced &b) { return a.begun < b.begun; });
    // Times are relative to the start of the write hold; requests that led up to it come out
    // negative.
    const auto ms = [this](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - m_writeSince).count();
    };
    std::string told =
        "write hold " + std::to_string(heldMs) + " ms from " +
        std::to_string(std::chrono::duration<double>(m_writeSince.time_since_epoch()).count()) +
        " s, " + std::to_string(m_trace.size()) + " requests:\n";
    auto last = m_trace.empty() ? m_writeSince : m_trace.front().begun;
    char line[256];
    for (const Traced &t : m_trace) {
        // Shows stretches in which no traced request was under way. If the latest answer came at
        // 12 ms and the next request began at 20, the line says "(after 8 ms)"; gaps up to 5 ms
        // are not mentioned.
        const double gap = std::chrono::duration<double, std::milli>(t.begun - last).count();
        std::snprintf(line, sizeof line, "  %8.1f  %6.1f ms%s  %s\n", ms(t.begun),
                      ms(t.ended) - ms(t.begun),
                      gap > 5 ? (" (after " + std::to_string(qint64(gap)) + " ms)").c_str() : "",
                      t.what.c_str());
        told += line;
        // Takes the later of the two, because a short request inside a longer one must not move
        // the end back and show a false gap.
        last = std::max(last, t.ended);
    }
    std::fputs(told.c_str(), stderr);
}

std::vector<qint64> SlowLink::takeWriteHolds()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::exchange(m_writeHolds, {});
}

void SlowLink::halfRequest()
{
    // Opening, closing, looking for and deleting a file are charged the lock delay through this
    // too, half on each side of the real call.
    const auto half = delays().lock / 2;
    if (half.count() > 0)
        std::this_thread::sleep_for(half);
}

void SlowLink::markRequest(void *arg, bool lock, bool before)
{
    auto *link = static_cast<SlowLink *>(arg);
    // Traced from its beginning, which the call before it keeps for its thread, to the end of
    // the call after it. Kept by the link, not in a variable of the thread's own: a mark's
    // beginning so kept was found gone at the call after it, and the waits' looks at the
    // line were left out of the trace.
    const std::thread::id thread = std::this_thread::get_id();
    // The engine calls this twice for each request, before and after. The beginning is kept under
    // the thread's id, so a thread can have one such request open at a time.
    if (before) {
        {
            // The inner scope frees the mutex before underWay() takes it again; it is not
            // recursive.
            std::lock_guard<std::mutex> guard(link->m_lock);
            link->m_markBegun[thread] = std::chrono::steady_clock::now();
        }
        link->underWay(true);
    }
    // Its destructor runs on every return, after the sleeps below, so the second half of the delay
    // falls within the traced time.
    struct Trace
    {
        SlowLink *link;
        std::thread::id thread;
        bool lock, after;
        ~Trace()
        {
            if (!after)
                return;
            link->underWay(false);
            std::optional<std::chrono::steady_clock::time_point> begun;
            {
                std::lock_guard<std::mutex> guard(link->m_lock);
                if (const auto it = link->m_markBegun.find(thread); it != link->m_markBegun.end()) {
                    begun = it->second;
                    link->m_markBegun.erase(it);
                }
            }
            // A call after whose call before came on another thread has no beginning here:
            // left out of the trace rather than told from the clock's epoch.
            if (begun && link->tracing())
                link->traced(*begun, lock ? "engine's mark" : "engine's look at the counter");
        }
    } trace{link, thread, lock, !before};
    // A look at the counter costs one read, waited for in full before the request and not again
    // after it.
    if (!lock) {
        if (before) {
            link->count(&LinkCounts::reads);
            const Delays d = link->delays();
            auto wait = std::chrono::duration<double, std::micro>(d.read);
            if (wait.count() > 0)
                std::this_thread::sleep_for(wait);
        }
        return;
    }
    // Counted on the call before only, while the half delay below applies to both calls.
    if (before)
        link->count(&LinkCounts::marks);
    link->halfRequest();
}

int SlowLink::access(sqlite3_vfs *vfs, const char *name, int flags, int *out)
{
    auto *link = static_cast<SlowLink *>(vfs->pAppData);
    // Every look for a file is counted and delayed, whatever its name, as no open file is there to
    // tell the kind.
    link->count(&LinkCounts::looks);
    const auto begun = std::chrono::steady_clock::now();
    link->underWay(true);
    link->halfRequest();
    const int rc = link->m_below->xAccess(link->m_below, name, flags, out);
    link->halfRequest();
    link->underWay(false);
    if (link->tracing())
        link->traced(begun, std::string("look for ") + name);
    return rc;
}

int SlowLink::remove(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    auto *link = static_cast<SlowLink *>(vfs->pAppData);
    link->count(&LinkCounts::deletes);
    const auto begun = std::chrono::steady_clock::now();
    // The request is under way across both halves of the delay, so others that start during the
    // wait share its round trip.
    link->underWay(true);
    link->halfRequest();
    const int rc = link->m_below->xDelete(link->m_below, name, syncDir);
    link->halfRequest();
    link->underWay(false);
    if (link->tracing())
        link->traced(begun, std::string("delete ") + name);
    return rc;
}

void SlowLink::held(qint64 ms, int reads, int ownRoundsAtLock)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_holds.push_back(ms);
    m_holdReads.push_back(reads);
    // The round trips during the hold are the running total less its value at the lock: 41 then
    // and 46 now give 5. The unlock request's own can be among them, since it was counted as it
    // began.
    m_holdRounds.push_back(m_ownRoundsEver - ownRoundsAtLock);
}

} // namespace jet
