#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace ovix::test {

// Puts back, when it goes, what a test changed outside itself: each variable kept
// takes again the value it had when it was kept, and each undo step runs, the last
// added first. A fixture holds one as a member, so that whatever its test sets is
// undone before the next test of the same process starts.
class Restore
{
public:
    Restore() = default;
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;
    ~Restore()
    {
        for (auto step = m_undo.rbegin(); step != m_undo.rend(); ++step)
            (*step)();
    }

    template <typename T>
    Restore &keep(T &variable)
    {
        m_undo.push_back([&variable, saved = variable]() mutable { variable = std::move(saved); });
        return *this;
    }
    Restore &undo(std::function<void()> step)
    {
        m_undo.push_back(std::move(step));
        return *this;
    }

private:
    std::vector<std::function<void()>> m_undo;
};

} // namespace ovix::test
