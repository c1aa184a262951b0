#pragma once

#include <functional>
#include <memory>

namespace os {

// A write handed to the program's writing thread (one that lives as long as the process,
// the writes one after another in the order given) to be done while the caller goes on.
// Its result is taken when the caller needs it done: a write the thread has not begun by
// then is done by the caller itself, so that a caller never waits for the thread to be
// woken (on a busy machine a woken thread may wait milliseconds for a processor, where
// the caller's own write takes a fraction of one). A child forked from the program has no
// such thread: the write waits for its result, and a write its parent's thread was in
// when it forked fails there.
class AsideWrite
{
public:
    AsideWrite() = default;
    explicit AsideWrite(std::function<bool()> write);
    // Whether there is a write whose result is not taken yet.
    bool pending() const { return m_state != nullptr; }
    // Whether it went: done now when the thread had not begun it, else once the thread has
    // done it. Once.
    bool result();
    // Gives the write up: never done when the thread has not begun it, else waited for.
    void abandon();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace os
