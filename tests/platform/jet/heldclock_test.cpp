#include "fixture.h"

#include "platform/jet/busywait.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/lockwaits.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <thread>

namespace jet::test {

// A piece of long work is sized by the time it held the file: what it waited for other
// workstations is taken off, so that a piece that waited its turn does not shrink the next.
TEST(HeldClock, APieceSizedByItsHoldKeepsItsSizeWhenItMostlyWaited)
{
    const struct
    {
        qint64 tookMs;
        qint64 waitedMs;
        qint64 heldMs;
        int next; // after a piece of 10 aimed at 250 ms
    } cases[] = {
        {2'000, 1'900, 100, 20}, // mostly a wait: grows as a quick piece does
        {500, 0, 500, 5},        // no wait: its own time
        {600, 100, 500, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tookMs);
        qint64 now = 1'000, waited = 7;
        HeldClock clock([&] { return now; }, [&] { return waited; });
        now += c.tookMs;
        waited += c.waitedMs;
        EXPECT_EQ(clock.elapsed(), c.heldMs);
        EXPECT_EQ(GroupSizes::sizedFor(10, clock.elapsed(), 250), c.next);
    }
}

// A long read in pieces, each costing a fixed time (its requests to the file) and a time per
// item: the pieces grow from a small first one to the size whose items take the budget, or
// as long as the fixed cost where that is more, so that over a slow link the read ends in a
// bounded number of pieces, and no piece holds the file much past its budget.
TEST(PieceSizes, ArePiecesSizedByTheirTimePerItemOverTheFixedCost)
{
    const struct
    {
        const char *link;
        double fixedMs;
        double perItemMs;
        int steady; // the size the pieces settle at
    } cases[] = {
        {"local disk", 1, 0.01, 9'900},            // (100 - 1) / 0.01
        {"30 ms a request", 640, 0.05, 12'800},    // 640 / 0.05: a piece holds twice the fixed cost
        {"100 ms a request", 2'200, 0.17, 12'941}, // 2,200 / 0.17
        {"fixed cost only", 40, 0, 100'000},       // grows twofold to the most items
    };
    constexpr int Items = 185'500;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        PieceSizes sizes(10, 100);
        EXPECT_EQ(sizes.next(), 10);
        int pieces = 0, last = 0;
        double longest = 0;
        for (int done = 0; done < Items; ++pieces) {
            const int size = sizes.next();
            EXPECT_LE(size, std::max(2 * last, 10));
            const double took = c.fixedMs + c.perItemMs * size;
            longest = std::max(longest, took);
            sizes.held(size, qint64(took));
            done += size;
            last = size;
        }
        EXPECT_NEAR(sizes.next(), c.steady, c.steady / 50.0);
        EXPECT_LE(longest, std::max(100.0, 2 * c.fixedMs) * 1.05);
        EXPECT_LE(pieces, 40); // one booking a piece was 185,500 pieces
    }
    // A piece that mostly waited, or went quickly from the cache, grows it at most twofold;
    // one that took long shrinks it to its budget's worth, never below one item.
    PieceSizes sizes(10, 100);
    sizes.held(10, 50);
    EXPECT_EQ(sizes.next(), 20);
    sizes.held(20, 10);
    EXPECT_EQ(sizes.next(), 40);
    sizes.held(40, 10'010); // 250 ms an item over the fixed 10 ms
    EXPECT_EQ(sizes.next(), 1);
}

// A long write's groups over a slow link, where one item already holds the file past the
// budget: they still grow by their time per item over the fixed cost, up to twice the fixed
// cost, and never aim past the bound the others' saves can wait; one item whose fixed cost
// alone passes the bound stays one. A first group of many items on a local disk is not
// taken for fixed cost: its groups hold the file the budget, not twice the first one.
TEST(PieceSizes, AWritesGroupsTakeWhatFitsTheirBoundPastTheFixedCost)
{
    constexpr qint64 HoldMs = 500, MostMs = 1'500;
    const struct
    {
        const char *link;
        int first;
        double fixedMs;
        double perItemMs;
        int steady;    // the size the groups settle at
        double holdMs; // the longest a group holds the file, learning its cost included
    } cases[] = {
        {"local disk", 1, 5, 2, 247, 499},              // (500 - 5) / 2
        {"local disk, ten first", 10, 10, 30, 16, 610}, // (500 - 10) / 30
        {"30 ms a request", 1, 500, 60, 8, 980},        // twice the fixed cost: 500 / 60
        {"100 ms a request", 1, 2'000, 100, 1, 2'100},  // one item passes the bound
        {"items dearer than the fixed cost", 1, 200, 1'000, 1, 2'200}, // two once, to learn it
    };
    constexpr int Items = 1'000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        PieceSizes sizes(c.first, HoldMs, MostMs);
        int groups = 0, overOneItem = 0;
        double longest = 0;
        for (int done = 0; done < Items; ++groups) {
            const int size = sizes.next();
            const double took = c.fixedMs + c.perItemMs * size;
            longest = std::max(longest, took);
            if (took > std::max<double>(MostMs, c.fixedMs + c.perItemMs))
                ++overOneItem;
            sizes.held(size, qint64(took));
            done += size;
        }
        EXPECT_EQ(sizes.next(), c.steady);
        EXPECT_LE(longest, c.holdMs);
        EXPECT_LE(overOneItem, 1);
        // The steady size's groups and the doublings to it (one item a group: 1,000).
        if (c.steady > 1)
            EXPECT_LE(groups, Items / c.steady + 10);
    }
}

// One group that held the file far longer than its items cost (a busy machine's stall in
// the middle of it) makes the time per item look dear, and the groups fall to the size of
// the shortest hold, which alone can never tell that time again: they must not stay there
// for the rest of the work, one item a group paying the fixed cost and a turn each time,
// where a group of one item more would show the real cost within the bound; nor may holds
// that merely vary from group to group walk them down. Groups whose items really are dear
// stay small, and no group aims past the bound.
TEST(PieceSizes, AWritesGroupsComeBackToTheirSizeAfterAStallThatMadeItemsLookDear)
{
    constexpr qint64 HoldMs = 500, MostMs = 1'500;
    const struct
    {
        const char *link;
        double fixedMs;
        double perItemMs;
        int steady;       // the size the groups settle at, the stall or not
        int mostOverBound; // groups past the bound (the stall's own and learning the cost)
    } cases[] = {
        {"30 ms a request", 500, 60, 8, 1},         // 500 / 60
        {"30 ms, items dearer", 300, 100, 3, 1},    // (600 - 300) / 100
        {"items dearer than the fixed cost", 200, 1'000, 1, 2},
        {"100 ms a request", 2'000, 100, 1, 1'000},  // one item passes the bound
    };
    constexpr int Items = 1'000;
    constexpr int StallAt = 4; // the fourth group stalls 3 s
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        PieceSizes sizes(1, HoldMs, MostMs);
        int groups = 0, overBound = 0, afterStall = 0;
        for (int done = 0; done < Items; ++groups) {
            const int size = sizes.next();
            double took = c.fixedMs + c.perItemMs * size;
            if (groups + 1 == StallAt)
                took += 3'000;
            else if (groups + 1 > StallAt)
                ++afterStall;
            if (took > MostMs)
                ++overBound;
            sizes.held(size, qint64(took));
            done += size;
        }
        EXPECT_EQ(sizes.next(), c.steady);
        EXPECT_LE(overBound, c.mostOverBound);
        // Back to the steady size within a few groups of the stall, not one item a group
        // after it (1,000 groups).
        if (c.steady > 1)
            EXPECT_LE(groups, Items / c.steady + 20) << afterStall << " groups after the stall";
    }
    // Holds that differ by up to a fifth either way from group to group (the link and the
    // machine): each shorter hold of a smaller group lowers the fixed cost the line gives, and
    // the budget with it; the groups stay about their size, not falling group by group.
    PieceSizes sizes(1, HoldMs, MostMs);
    quint32 seed = 12345;
    int groups = 0;
    for (int done = 0; done < 2'000; ++groups) {
        const int size = sizes.next();
        seed = seed * 1'103'515'245u + 12'345u;
        const double spread = 0.8 + 0.4 * double((seed >> 16) & 0x7fff) / 0x7fff;
        sizes.held(size, qint64((500 + 60.0 * size) * spread));
        done += size;
    }
    EXPECT_LE(groups, 2'000 / 4) << "groups of four items or fewer where eight fit";
}

// A long write's groups beside another workstation whose saves hold the file a while (over
// a slow link) every few seconds: a save that comes as such a hold begins waits for it and
// then for the group that began waiting before it. Once the groups' turns have waited long,
// each group that waits behind such a hold aims short enough for the two to stay within the
// line (where its fixed cost allows); holds of a second or less change nothing, and once
// the other has not held the file long for a while the groups aim as before.
TEST(GroupSizes, AGroupAfterAnothersLongHoldLeavesRoomForTheSaveBehindBoth)
{
    const struct
    {
        const char *link;
        bool slow;
        double fixedMs;
        double perItemMs;
        qint64 otherHoldMs;
        qint64 aimBehindMs; // what a group behind such a hold aims at
    } cases[] = {
        {"local disk, another's 2.2 s", false, 5, 2, 2'200, 300},
        {"local disk, another's 2.4 s", false, 5, 2, 2'400, LineRoom::ShortestAimMs},
        {"local disk, another's 1.4 s", false, 5, 2, 1'400, 500},
        {"local disk, another's 0.8 s", false, 5, 2, 800, 500},
        {"30 ms a request, another's 1.8 s", true, 500, 60, 1'800, 700},
        {"30 ms a request, another's 1.4 s", true, 500, 60, 1'400, 1'000}, // twice the fixed cost
        {"100 ms a request, another's 2.2 s", true, 2'000, 100, 2'200, 2'100}, // one item
    };
    constexpr qint64 OtherEveryMs = 8'000, OtherUntilMs = 60'000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        qint64 now = 0, held = -1, turn = 0;
        GroupSizes sizes({[&] { return held; }, [&] { return turn; }, [] { return qint64(0); },
                          [&] { return c.slow; }, [&] { return now; }},
                         GroupSizes::ByTime, 1);
        int behind = 0;
        qint64 longestBehind = 0, lastHeld = 0;
        for (qint64 nextOther = OtherEveryMs; now < OtherUntilMs + 2 * LineRoom::LatelyMs;) {
            const int size = sizes.next();
            turn = 0;
            if (now >= nextOther && now < OtherUntilMs) {
                turn = c.otherHoldMs;
                nextOther += OtherEveryMs;
            }
            now += turn;
            held = qint64(c.fixedMs + c.perItemMs * size);
            now += held;
            // Behind every such hold but the first (nothing seen before it).
            if (turn > 0 && std::exchange(behind, behind + 1) > 0)
                longestBehind = std::max(longestBehind, held);
            lastHeld = held;
        }
        ASSERT_GE(behind, 6);
        const qint64 oneItem = qint64(c.fixedMs + c.perItemMs);
        EXPECT_LE(longestBehind, std::max(c.aimBehindMs, oneItem) * 21 / 20);
        EXPECT_GE(longestBehind, std::max(c.aimBehindMs, oneItem) * 4 / 5);
        // Long after the other's last long hold: as before (over a slow link twice the fixed
        // cost, or one item).
        const qint64 aim = std::max<qint64>(c.slow ? 1'000 : 500, oneItem);
        EXPECT_GE(lastHeld, aim * 4 / 5);
        EXPECT_LE(lastHeld, aim * 21 / 20);
    }
}

// Ends `other`'s hold of the file once a connection has waited for it `ms`, on a thread of
// its own; joined when it goes.
class EndsOnceWaited
{
public:
    EndsOnceWaited(const QString &path, Connection &other, qint64 ms)
        : m_thread([&path, &other, ms] {
            while (!detail::waitedForAtLeast(path, ms))
                std::this_thread::yield();
            sqlite3_exec(other.handle(), "COMMIT", nullptr, nullptr, nullptr);
        })
    {}
    ~EndsOnceWaited() { m_thread.join(); }

private:
    std::thread m_thread;
};

// The waits of a real connection: a read that waits for another workstation's commit, and a
// commit that waits for another's read, are counted as waits, so that neither shrinks the
// next piece or group of the work; the time of the work itself still counts.
TEST_F(DataFileTest, WaitsForOtherWorkstationsAreNotCountedAsTimeHeld)
{
    constexpr qint64 WaitMs = 1'200;
    constexpr int HoldMs = 1'000;
    Connection other;
    openSecond(other);
    ASSERT_EQ(detail::lockWaits(db.handle()).allMs, 0);

    // A read while the other writes.
    ASSERT_EQ(sqlite3_exec(other.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    HeldClock reading(db);
    {
        EndsOnceWaited end(path, other, WaitMs);
        EXPECT_EQ(scalar("SELECT Count(*) FROM Students").toInt(), 3);
    }
    const detail::LockWaits afterRead = detail::lockWaits(db.handle());
    EXPECT_GE(afterRead.allMs, WaitMs);
    EXPECT_EQ(afterRead.toCommitMs, 0);
    EXPECT_GE(GroupSizes::sizedFor(10, reading.elapsed(), HoldMs), 10);

    // A group whose commit waits while the other reads.
    GroupSizes sizes(db, GroupSizes::ByTime, 10, HoldMs);
    ASSERT_EQ(sizes.next(), 10);
    ASSERT_EQ(sqlite3_exec(other.handle(), "BEGIN; SELECT Count(*) FROM Classes;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    db.beginTrans();
    db.execute("UPDATE Students SET Age = 7 WHERE StudentID = 1");
    {
        EndsOnceWaited end(path, other, WaitMs);
        db.commitTrans();
    }
    EXPECT_GE(db.lastTransactionMs(), WaitMs);
    EXPECT_GE(detail::lockWaits(db.handle()).toCommitMs, WaitMs);
    EXPECT_GE(sizes.next(), 10);
    EXPECT_EQ(scalar("SELECT Age FROM Students WHERE StudentID = 1", &other).toInt(), 7);

    // A group that waits its turn while the other writes: the wait is its turn's (what the
    // groups' room in the line is sized by), not its hold.
    ASSERT_EQ(sqlite3_exec(other.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The turn and the hold follow one another within the test's own time of the group, the
    // wait counted once: on a busy disk the commit's own sync may take longer than the wait.
    QElapsedTimer group;
    group.start();
    {
        EndsOnceWaited end(path, other, WaitMs);
        db.beginTrans();
    }
    db.execute("UPDATE Students SET Age = 8 WHERE StudentID = 1");
    db.commitTrans();
    const qint64 groupMs = group.elapsed();
    EXPECT_GE(db.lastTurnMs(), WaitMs);
    EXPECT_LE(db.lastTurnMs() + db.lastTransactionMs(), groupMs);
}

} // namespace jet::test
