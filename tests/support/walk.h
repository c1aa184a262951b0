#pragma once

#include <QList>
#include <QtGlobal>

#include <random>

namespace ovix::test {

// The chances of a seeded random walk: its seed, the environment variable's when it is set
// (so that the seed a failure names runs it again) and else the walk's own, and the picks
// made from it, the same for a seed on every machine.
class Walk
{
public:
    Walk(const char *seedVariable, unsigned ownSeed)
        : m_seed(qEnvironmentVariableIsSet(seedVariable)
                     ? qEnvironmentVariable(seedVariable).toUInt()
                     : ownSeed)
        , m_random(m_seed)
    {}
    unsigned seed() const { return m_seed; }
    // One of 0 to n - 1.
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }
    // One of the list's items (the list not empty).
    template <typename T> const T &pickOf(const QList<T> &list)
    {
        return list[pick(int(list.size()))];
    }

private:
    unsigned m_seed;
    std::mt19937 m_random;
};

} // namespace ovix::test
