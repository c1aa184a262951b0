#include "groupsizes.h"

#include "connection.h"
#include "busywait.h"
#include "lockwaits.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace jet {

namespace {
// However quick a group, no more items in one transaction than this.
constexpr int MostItems = 100'000;
} // namespace

namespace {

GroupSizes::Sources sourcesOf(const Connection &db)
{
    return {
        [&db] { return db.lastTransactionMs(); },
        // The groups give way to the saves that come within a bound of their turn
        // (Connection::GroupsGiveWay): only what a turn waited past it kept a save behind
        // another's hold and then the group.
        [&db] { return std::max<qint64>(db.lastTurnMs() - detail::GivesWayMs, 0); },
        [&db] { return detail::lockWaits(db.handle()).toCommitMs; },
        [&db] { return detail::readsCrossASlowLink(db.handle()); },
        [timer = std::make_shared<QElapsedTimer>()] {
            if (!timer->isValid())
                timer->start();
            return timer->elapsed();
        },
    };
}

} // namespace

GroupSizes::GroupSizes(const Connection &db, int size, int firstByTime, int holdMs)
    : GroupSizes(sourcesOf(db), size, firstByTime, holdMs)
{
    m_givingWay = std::make_shared<Connection::GroupsGiveWay>(db);
}

GroupSizes::GroupSizes(Sources sources, int size, int firstByTime, int holdMs)
    : m_sources(std::move(sources))
    , m_commitWaitsMs(m_sources.commitWaitsMs())
    , m_size(std::clamp(size > 0 ? size : firstByTime, 1, MostItems))
    , m_holdMs(std::max(holdMs, 1))
    , m_byTime(m_size, m_holdMs, std::max(m_holdMs, MostHoldMs))
    , m_sizedByTime(size <= 0)
{
    m_sources.nowMs(); // the clock starts with the work
}

int GroupSizes::next()
{
    if (m_first || !m_sizedByTime) {
        m_first = false;
        return m_size;
    }
    // The last group's commit is the only wait inside its transaction: the write lock is
    // taken before its time begins.
    const qint64 commitWaits = m_sources.commitWaitsMs();
    const qint64 waited =
        std::max<qint64>(commitWaits - std::exchange(m_commitWaitsMs, commitWaits), 0);
    if (const qint64 held = m_sources.heldMs(); held >= 0) {
        const qint64 now = m_sources.nowMs();
        m_line.turned(m_sources.turnMs(), now);
        const qint64 heldMs = std::max<qint64>(held - waited, 0);
        // Over a quick link a group's fixed cost is a small part of its hold: sized by its
        // whole time.
        if (m_sources.slowLink()) {
            m_byTime.leaveRoom(m_line.aim(std::max(m_holdMs, MostHoldMs), now));
            m_byTime.held(m_size, heldMs);
            m_size = m_byTime.next();
        } else {
            m_byTime.held(m_size, heldMs);
            m_size = sizedFor(m_size, heldMs, int(m_line.aim(m_holdMs, now)));
        }
    }
    return m_size;
}

void LineRoom::turned(qint64 turnMs, qint64 nowMs)
{
    std::erase_if(m_long, [nowMs](const auto &seen) { return nowMs - seen.first > LatelyMs; });
    if (turnMs >= LongTurnMs)
        m_long.emplace_back(nowMs, turnMs);
}

qint64 LineRoom::aim(qint64 aimMs, qint64 nowMs) const
{
    qint64 longest = 0;
    for (const auto &[when, turnMs] : m_long) {
        if (nowMs - when <= LatelyMs)
            longest = std::max(longest, turnMs);
    }
    if (longest == 0)
        return aimMs;
    return std::min(aimMs, std::max(LineMs - longest, ShortestAimMs));
}

int GroupSizes::sizedFor(int size, qint64 heldMs, int holdMs)
{
    const double scaled = double(size) * holdMs / double(std::max<qint64>(heldMs, 1));
    return int(std::clamp(std::floor(scaled), 1.0, std::min(2.0 * size, double(MostItems))));
}

PieceSizes::PieceSizes(int first, qint64 holdMs, qint64 mostMs)
    : m_size(std::clamp(first, 1, MostItems))
    , m_holdMs(std::max<qint64>(holdMs, 1))
    , m_mostMs(mostMs > 0 ? std::max(mostMs, m_holdMs) : 0)
{}

qint64 PieceSizes::budgetMs() const
{
    qint64 budget = std::max(m_holdMs, 2 * m_fixedMs);
    if (m_mostMs > 0)
        budget = std::min(budget, m_mostMs);
    return m_roomMs > 0 ? std::min(budget, m_roomMs) : budget;
}

void PieceSizes::held(int size, qint64 heldMs, int asked)
{
    size = std::max(size, 1);
    heldMs = std::max<qint64>(heldMs, 0);
    const double grown = std::min(2.0 * std::max(size, asked), double(MostItems));
    if (m_mostMs > 0) {
        m_size = fitted(size, heldMs, grown);
        return;
    }
    m_fixedMs = m_fixedMs < 0 ? heldMs : std::min(m_fixedMs, heldMs);
    const double perItem = double(heldMs - m_fixedMs) / size;
    const double fits = perItem > 0 ? double(budgetMs() - m_fixedMs) / perItem : grown;
    m_size = int(std::clamp(std::floor(fits), 1.0, grown));
}

int PieceSizes::fitted(int size, qint64 heldMs, double grown)
{
    ++m_sinceSlope;
    if (m_shortestMs < 0 || heldMs < m_shortestMs) {
        m_shortestMs = heldMs;
        m_shortestSize = size;
    } else if (size > m_shortestSize && heldMs > m_shortestMs) {
        m_perItemMs = double(heldMs - m_shortestMs) / (size - m_shortestSize);
        m_sinceSlope = 0;
    }
    m_fixedMs = qint64(std::max(0.0, double(m_shortestMs) - m_shortestSize * m_perItemMs));
    // A bound the fixed cost alone reaches leaves room for no more items.
    const qint64 room = budgetMs() - m_fixedMs;
    const double fits = room <= 0 ? 1.0 : m_perItemMs > 0 ? double(room) / m_perItemMs : grown;
    const int next = int(std::clamp(std::floor(fits), 1.0, grown));
    // Groups of the shortest one's size never tell the time per item again: one group that
    // held the file long for another reason (a busy machine's stall) would keep every group
    // after it that small. Once the time per item has gone a while unmeasured, a group of
    // one item more measures it, where it holds the file within the bound: the shortest
    // hold and an item's time, which is at most the line's and at most the shortest hold's
    // share of an item (its fixed cost is not below nothing).
    const int probe = m_shortestSize + 1;
    const double itemMs = std::min(m_perItemMs, double(m_shortestMs) / m_shortestSize);
    if (next <= m_shortestSize && m_sinceSlope >= SlopeKeptGroups && probe <= grown &&
        double(m_shortestMs) + itemMs <= double(m_mostMs)) {
        m_sinceSlope = 0;
        return probe;
    }
    return next;
}

HeldClock::HeldClock(const Connection &db)
    : HeldClock(
          [timer = std::make_shared<QElapsedTimer>()] {
              if (!timer->isValid())
                  timer->start();
              return timer->elapsed();
          },
          [&db] { return detail::lockWaits(db.handle()).allMs; })
{}

HeldClock::HeldClock(std::function<qint64()> nowMs, std::function<qint64()> waitedMs)
    : m_now(std::move(nowMs))
    , m_waited(std::move(waitedMs))
{
    restart();
}

void HeldClock::restart()
{
    m_startNow = m_now();
    m_startWaited = m_waited();
}

qint64 HeldClock::elapsed() const
{
    const qint64 waited = std::max<qint64>(m_waited() - m_startWaited, 0);
    return std::max<qint64>(m_now() - m_startNow - waited, 0);
}

} // namespace jet
