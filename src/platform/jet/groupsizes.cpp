#include "groupsizes.h"

#include "connection.h"

#include <algorithm>
#include <cmath>

namespace jet {

namespace {
// However quick a group, no more items in one transaction than this.
constexpr int MostItems = 100'000;
} // namespace

GroupSizes::GroupSizes(const Connection &db, int size, int firstByTime, int holdMs)
    : m_db(db)
    , m_size(std::clamp(size > 0 ? size : firstByTime, 1, MostItems))
    , m_holdMs(std::max(holdMs, 1))
    , m_byTime(size <= 0)
{}

int GroupSizes::next()
{
    if (m_first || !m_byTime) {
        m_first = false;
        return m_size;
    }
    const qint64 held = m_db.lastTransactionMs();
    if (held >= 0)
        m_size = sizedFor(m_size, held, m_holdMs);
    return m_size;
}

int GroupSizes::sizedFor(int size, qint64 heldMs, int holdMs)
{
    const double scaled = double(size) * holdMs / double(std::max<qint64>(heldMs, 1));
    return int(std::clamp(std::floor(scaled), 1.0, std::min(2.0 * size, double(MostItems))));
}

} // namespace jet
