#pragma once

#include <QString>

namespace jet {

// A job that runs over many transactions (a program's copy), marked on the data file for
// as long as it runs: a lock of its own on a byte past SQLite's lock bytes and the
// waiters' marks (the busy wait's layer), the byte given by the job's key. The lock goes
// with the process, so that a job whose workstation has ended, crashed or lost the file is
// no longer marked, whenever that was; nothing is told by a time.
class RunningMark
{
public:
    // Marks the job `key` (0 to 2^31 - 1) on the file at `path`; held() is false when the
    // file could not be opened.
    RunningMark(const QString &path, qint64 key);
    ~RunningMark();
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;
    bool held() const { return m_held; }

    // Whether a mark of the job `key` is held on the file at `path`: by another workstation,
    // or by another job of this one.
    static bool isRunning(const QString &path, qint64 key);

private:
    int m_fd = -1;
    bool m_held = false;
};

} // namespace jet
