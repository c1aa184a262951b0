#pragma once

#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace jet {
class Connection;

// The sizes of the pieces of a long read in which each piece costs a fixed time whatever its
// size (its statements' requests to the file: over a slow link, where the others' commits
// leave nothing cached, most of its time) and a time per item. Sized by the fixed cost
// alone, pieces over a link would fall to one item and the read would never end; so each
// piece is sized by the time per item over the fixed cost: it holds the file about its
// budget, `holdMs`, or twice the fixed cost where that is more, so that a piece never
// costs more than twice what the smallest one must. The first piece has `first` items;
// each next one at most twice the one before (a piece that went quickly, its pages cached,
// says little of the next one's time). The fixed cost is taken as the shortest hold yet,
// the time per item from the last piece beyond it. Times are the file's hold (HeldClock).
// With `mostMs` (a write's groups, which hold the file from the others' saves, or a read
// whose items may each cost more than its budget, whose first piece of a few items is not
// all fixed cost), no piece aims past it (where the fixed cost alone reaches it, a piece is
// one item), and the costs
// come from a line through the shortest hold yet and the last piece of more items that held
// the file longer: the time per item its slope, kept through pieces that give none (else a
// piece of the shortest one's size would grow twofold past the bound again and again) but
// measured again by a piece of one item more than the shortest one's once the pieces have
// stayed at that size a few times, where the shortest hold and an item's time stay within
// `mostMs` (a slope made dear by one stalled piece, or a fixed cost lowered by each shorter
// hold of a smaller piece, would keep them small for good), the fixed cost where it meets
// no items (a first group of many items is not all fixed cost, which would make twice it a
// budget past what the group must hold).
class PieceSizes
{
public:
    PieceSizes(int first, qint64 holdMs, qint64 mostMs = 0);
    // The size of the next piece (1 or more).
    int next() const { return m_size; }
    // A piece of `size` items held the file `heldMs`. A piece cut short by the end of what
    // it read (`asked` items were asked for, more than it found) grows the next as the
    // piece asked for would: its few items say what an item costs, not how big pieces are.
    void held(int size, qint64 heldMs, int asked = 0);
    // The hold a piece aims at now: the budget, or twice the fixed cost, at most `mostMs`
    // and at most the room left (leaveRoom).
    qint64 budgetMs() const;
    // From the next piece on, no piece aims past `roomMs` (0: no such bound), as `mostMs`.
    void leaveRoom(qint64 roomMs) { m_roomMs = std::max<qint64>(roomMs, 0); }

private:
    int m_size;
    qint64 m_holdMs;
    qint64 m_mostMs;
    qint64 m_fixedMs = -1;
    qint64 m_roomMs = 0;
    // With `mostMs`: the shortest hold yet and its size, and the line's time per item.
    qint64 m_shortestMs = -1;
    int m_shortestSize = 0;
    double m_perItemMs = 0;
    // Groups since the time per item was last measured, and how many go by before a group
    // one item past the shortest one's size measures it again.
    static constexpr int SlopeKeptGroups = 4;
    int m_sinceSlope = 0;
    int fitted(int size, qint64 heldMs, double grown);
};

// The room a long write's groups leave the others' saves in the line. A save that comes
// while another workstation's save holds the file (over a slow link, a second or two) waits
// for that save and then for the long write's next group, which began waiting first: while
// a group's own turn waited long lately, the groups aim shorter, so that such a hold and one
// group stay within what a save may wait (3 s, less the half second of the other save's own
// turn before its hold).
class LineRoom
{
public:
    // A turn this long waited behind another's long hold.
    static constexpr qint64 LongTurnMs = 1'000;
    // How long such a turn is remembered (other workstations save every few seconds).
    static constexpr qint64 LatelyMs = 30'000;
    // What a save may wait behind such a hold and one group.
    static constexpr qint64 LineMs = 2'500;
    // However long the others' holds, a group aims at least this.
    static constexpr qint64 ShortestAimMs = 200;

    // A group waited `turnMs` for its turn and the write lock, at `nowMs`.
    void turned(qint64 turnMs, qint64 nowMs);
    // The hold a group aims at, of `aimMs`, at `nowMs`: `aimMs`, or less while a long turn
    // was seen lately (the line less the longest of them, at least ShortestAimMs).
    qint64 aim(qint64 aimMs, qint64 nowMs) const;

private:
    // The long turns seen lately: when, and how long.
    std::vector<std::pair<qint64, qint64>> m_long;
};

// The sizes of the groups of a long write, each group one transaction of its own (the
// classes of a program copy or a re-pricing, the rows of an import). Sized by time (size
// ByTime), each group holds the file about `holdMs`: over a quick link each next one is
// sized by how long the last one held the file; over a slow link by its items' time over the
// fixed time a group costs whatever its size (its statements' requests to the file, its
// lock, journal and syncs: most of a small group's hold), as PieceSizes sizes a read's
// pieces, aiming at `holdMs` or twice the fixed cost where that is more, but never past
// MostHoldMs, the longest the other workstations' saves can wait behind it: where one item
// already holds the file past `holdMs`, groups still take as many items as fit. The first
// group has `firstByTime` items, each next one at most twice the one before
// (a group that went quickly, its pages cached, says little of the next one's time). The
// time its commit waited for other workstations' readers to go is not counted: a group that
// waited its turn says nothing of how long the next one holds the file. While the groups'
// turns waited long behind the others lately, they aim shorter (LineRoom; on a connection,
// a turn counts only what it waited past the bound within which its group gives way to the
// saves that come). A size above 0 gives groups of that many items (where a caller needs
// known boundaries). Made on a connection, it marks the connection as running a long
// action's groups while it lives (Connection::GroupsGiveWay): each group lets the saves that
// wait go first, within a bound.
class GroupSizes
{
public:
    static constexpr int ByTime = 0;
    static constexpr int DefaultHoldMs = 500;
    static constexpr int MostHoldMs = 1'500;

    // What the groups are sized by: the last group's hold of the file (-1 before the first)
    // and its wait for its turn, the waits of the connection's commits for the readers so
    // far, whether its reads cross a slow link, and a clock (all in ms).
    struct Sources
    {
        std::function<qint64()> heldMs;
        std::function<qint64()> turnMs;
        std::function<qint64()> commitWaitsMs;
        std::function<bool()> slowLink;
        std::function<qint64()> nowMs;
    };

    // Of the connection's transactions.
    GroupSizes(const Connection &db, int size, int firstByTime = 1, int holdMs = DefaultHoldMs);
    GroupSizes(Sources sources, int size, int firstByTime = 1, int holdMs = DefaultHoldMs);
    // The size of the next group (1 or more).
    int next();
    // The size after a group of `size` items that held the file `heldMs` (a read's chunk
    // sized by its whole time).
    static int sizedFor(int size, qint64 heldMs, int holdMs);

private:
    // Connection::GroupsGiveWay, while the groups are a connection's.
    std::shared_ptr<void> m_givingWay;
    Sources m_sources;
    qint64 m_commitWaitsMs; // the connection's, at the last group
    int m_size;
    int m_holdMs;
    PieceSizes m_byTime;
    LineRoom m_line;
    bool m_sizedByTime;
    bool m_first = true;
};

// The time a piece of work held the file: the real time it took, less the time its
// connection waited meanwhile for the locks of other connections and workstations (a read
// that waited for another's commit, a commit that waited for the readers to go). Reads in
// pieces are sized by it, so that a piece that waited its turn behind the others' saves
// does not make the next one smaller. Starts when made.
class HeldClock
{
public:
    explicit HeldClock(const Connection &db);
    // A clock on the given sources, each giving ms from a start of its own (a test's clock
    // and waits).
    HeldClock(std::function<qint64()> nowMs, std::function<qint64()> waitedMs);

    void restart();
    // The time held since the start (or restart), in ms; never below 0.
    qint64 elapsed() const;

private:
    std::function<qint64()> m_now;
    std::function<qint64()> m_waited;
    qint64 m_startNow = 0;
    qint64 m_startWaited = 0;
};

} // namespace jet
