#pragma once

namespace jet {
class Connection;

// The sizes of the groups of a long write, each group one transaction of its own (the
// classes of a program copy or a re-pricing, the rows of an import). Sized by time (size
// ByTime), each group holds the file about `holdMs`, whatever the link to the file and the
// size of the items, so that other workstations save in between and none waits long: the
// first group has `firstByTime` items, each next one is sized by how long the
// connection's last transaction held the file, at most twice the one before (a group that
// went quickly, its pages cached, says little of the next one's time). A
// size above 0 gives groups of that many items (where a caller needs known boundaries).
class GroupSizes
{
public:
    static constexpr int ByTime = 0;
    static constexpr int DefaultHoldMs = 500;

    GroupSizes(const Connection &db, int size, int firstByTime = 1,
               int holdMs = DefaultHoldMs);
    // The size of the next group (1 or more).
    int next();
    // The size after a group of `size` items that held the file `heldMs`.
    static int sizedFor(int size, qint64 heldMs, int holdMs);

private:
    const Connection &m_db;
    int m_size;
    int m_holdMs;
    bool m_byTime;
    bool m_first = true;
};

} // namespace jet
