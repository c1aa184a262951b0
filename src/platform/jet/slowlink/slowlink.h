#pragma once

#include <QtGlobal>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

struct sqlite3_vfs;

namespace jet {

// The time each request to the data file takes over a link.
struct LinkDelays
{
    std::chrono::microseconds read{0};
    std::chrono::microseconds write{0};
    std::chrono::microseconds sync{0};
    std::chrono::microseconds lock{0};
    double megabytesPerSecond = 0; // 0: no time for the bytes
};

// What the connections over a link asked of the file and its journal, counted.
struct LinkCounts
{
    int locks = 0;   // SQLite's lock requests: taking, letting go, looking at a lock
    int marks = 0;   // the engine's own lock requests (its waiters' marks)
    int reads = 0;   // the engine's own reads included
    int writes = 0;  // truncations included
    int syncs = 0;
    int opens = 0;   // a journal made or opened (the data file at its connection's open)
    int closes = 0;
    int deletes = 0; // a journal deleted
    int looks = 0;   // whether a journal is there
    // Reads of the data file begun while no other read of the link was under way: the round
    // trips of the reads, those sent side by side counted once (a wave of a run side by side
    // once, however late its threads began: jet::detail::sideBySideRun). So with `rounds` and
    // `ownRounds`.
    int readRounds = 0;
    // Requests of any kind begun while no other request of the link was under way: the round
    // trips the connections waited for, those sent side by side counted once.
    int rounds = 0;
    // Of the round trips, those the connections waited for: the requests that go beside
    // them (`detail::requestsGoBeside`: a waiter's mark moved on, a hold's marks) neither
    // counted nor in the way of others'; a request sent beside the connection's own
    // (`detail::requestsSentBeside`) in the round trip of the one under way as it begins, and
    // begun while none is (its thread started late), in none.
    int ownRounds = 0;

    int lockRequests() const { return locks + marks; }
    // Every request that crosses the link and waits for its answer.
    int total() const { return locks + marks + reads + writes + syncs + opens + closes + deletes + looks; }
};

// A workstation's link to the data file as a model: a SQLite VFS over the default one
// through which each request of the connections opened over it reaches the data file or
// its journal late. A read or write waits its fixed time plus its bytes at the link's
// rate, a sync its time, and a lock request (taking, letting go, looking at a lock) its
// time, half on the way to the file and half back, so that the file sees it in the middle;
// so do the engine's own marks on the file (answered to its waits through a file control)
// and each open, close, deletion of a file and look whether a journal is there, a request
// as a lock's. No memory-mapped reads: every page goes through the link. For the tests and
// benchmarks.
class SlowLink
{
public:
    using Delays = LinkDelays;

    explicit SlowLink(const Delays &delays = {});
    // Taken off; the connections opened over it must be closed before.
    ~SlowLink();
    SlowLink(const SlowLink &) = delete;
    SlowLink &operator=(const SlowLink &) = delete;

    // Connections opened from now on reach their files over this link (true), or directly
    // again (false).
    void use(bool over);

    // Read at every request: a change applies to the files already open.
    Delays delays() const;
    void setDelays(const Delays &delays);

    // How long each lock of the link's data files was held, from taking SQLite's shared
    // lock to letting go of every lock, in ms, since the last call (in the order they ended).
    std::vector<qint64> takeHolds();
    // The reads of the file each of those holds made (the work it did, whatever the
    // time), since the last call.
    std::vector<int> takeHoldReads();
    // The round trips of the link's connections each of those holds waited for
    // (LinkCounts::ownRounds, from the lock taken to its letting go), since the last call.
    std::vector<int> takeHoldRounds();

    // How long the write lock of the link's data files was held each time, from SQLite's
    // reserved lock taken to its letting go, in ms, since the last call: what the others
    // waited for.
    std::vector<qint64> takeWriteHolds();

    // From now on, each hold of the write lock that lasts `ms` or longer is told on standard
    // error as it ends: every request of the link's connections made since the last hold
    // ended (those that led to it and its own), when it began (from the write lock taken),
    // how long it took and what it was, with the time between requests (the engine's and the
    // program's own work). 0: none told.
    void traceWriteHoldsOver(qint64 ms);

    // The requests of the link's connections since the last call.
    LinkCounts takeCounts();
    // Of those, the requests made while one of the link's files held SQLite's write lock
    // (from the reserved lock taken to its letting go, that request included), since the
    // last call: what the others wait for.
    LinkCounts takeWriteLockCounts();

private:
    friend struct SlowLinkFile;
    // One request as traced: begun at `begun`, answered at `ended`.
    struct Traced
    {
        std::chrono::steady_clock::time_point begun;
        std::chrono::steady_clock::time_point ended;
        std::string what;
    };
    bool tracing() const;
    void traced(std::chrono::steady_clock::time_point begun, std::string what);
    void tellTrace(qint64 heldMs);
    void held(qint64 ms, int reads, int ownRoundsAtLock);
    int ownRounds() const;
    template <typename Field> void count(Field field)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++(m_counts.*field);
        if (m_writeLocked > 0)
            ++(m_underWriteLock.*field);
    }
    void writeLocked(bool taken, qint64 heldMs = 0);
    // A request of a kind that waits a lock request's time: half before it, half after.
    void halfRequest();
    static void markRequest(void *link, bool lock, bool before);
    static int access(sqlite3_vfs *vfs, const char *name, int flags, int *out);
    static int remove(sqlite3_vfs *vfs, const char *name, int syncDir);

    sqlite3_vfs *m_vfs;
    sqlite3_vfs *m_below;
    std::string m_name;
    mutable std::mutex m_lock;
    Delays m_delays;
    std::vector<qint64> m_holds;
    std::vector<int> m_holdReads;
    std::vector<int> m_holdRounds;
    int m_ownRoundsEver = 0; // LinkCounts::ownRounds, never taken
    std::vector<qint64> m_writeHolds;
    LinkCounts m_counts;
    LinkCounts m_underWriteLock;
    int m_writeLocked = 0; // files of the link holding the write lock
    std::chrono::steady_clock::time_point m_writeSince;
    qint64 m_traceOverMs = 0;
    std::vector<Traced> m_trace;
    int m_readsUnderWay = 0;
    void readBegins(bool begins);
    // A request of the link begins or is answered (for LinkCounts::rounds).
    void underWay(bool begins);
    int m_underWay = 0;
    int m_ownUnderWay = 0;
    // The run side by side and its wave (jet::detail::sideBySideRun) of a request.
    struct Wave
    {
        quint64 run = 0;
        size_t wave = 0;
        bool operator==(const Wave &) const = default;
    };
    static Wave currentWave();
    // The waves of the last runs that requests have begun in, of any request, of the reads,
    // and of those the connections waited for: a request of a wave begun once the others
    // were answered (its thread got a processor late, after one of the next wave even) is
    // of their round trip still.
    class WavesBegun
    {
    public:
        // Whether `wave` had begun before; it has now.
        bool begun(const Wave &wave);

    private:
        std::vector<Wave> m_waves;
    };
    WavesBegun m_waves, m_readWaves, m_ownWaves;
    // The beginning of each thread's mark under way (markRequest), for the trace.
    std::map<std::thread::id, std::chrono::steady_clock::time_point> m_markBegun;
};

// While it lives, connections opened reach their files over `link`.
class OverSlowLink
{
public:
    explicit OverSlowLink(SlowLink &link)
        : m_link(link)
    {
        m_link.use(true);
    }
    ~OverSlowLink() { m_link.use(false); }
    OverSlowLink(const OverSlowLink &) = delete;
    OverSlowLink &operator=(const OverSlowLink &) = delete;

private:
    SlowLink &m_link;
};

} // namespace jet
