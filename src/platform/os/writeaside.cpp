#include "writeaside.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace os {

struct AsideWrite::State
{
    std::function<bool()> write;
    // Whoever takes the write first does it: the thread, or the caller at its result.
    bool taken = false;
    bool done = false;
    bool ok = false;
};

namespace {

class AsideWriter
{
public:
    void add(std::shared_ptr<AsideWrite::State> state)
    {
        if (!threadHere())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_waiting.push_back(std::move(state));
            if (!m_started) {
                m_started = true;
                std::thread([this] { run(); }).detach();
            }
        }
        m_more.notify_one();
    }

    bool result(AsideWrite::State &state)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!state.taken) {
            state.taken = true;
            lock.unlock();
            return state.write();
        }
        if (!state.done && !threadHere())
            return false;
        m_done.wait(lock, [&state] { return state.done; });
        return state.ok;
    }

    void abandon(AsideWrite::State &state)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!state.taken) {
            state.taken = true;
            return;
        }
        if (threadHere())
            m_done.wait(lock, [&state] { return state.done; });
    }

private:
    // Whether this process has the thread: a child forked while the thread was in a write
    // has not, and the write never ends there (it fails; one given up is let go).
    bool threadHere() const { return ::getpid() == m_pid; }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_more.wait(lock, [this] { return !m_waiting.empty(); });
            const std::shared_ptr<AsideWrite::State> state = std::move(m_waiting.front());
            m_waiting.pop_front();
            if (state->taken)
                continue;
            state->taken = true;
            lock.unlock();
            const bool ok = state->write();
            lock.lock();
            state->ok = ok;
            state->done = true;
            m_done.notify_all();
        }
    }

    const pid_t m_pid = ::getpid();
    std::mutex m_lock;
    std::condition_variable m_more;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<AsideWrite::State>> m_waiting;
    bool m_started = false;
};

AsideWriter &writer()
{
    // Never destroyed: its thread waits on it until the process ends.
    static AsideWriter *const instance = new AsideWriter;
    return *instance;
}

} // namespace

AsideWrite::AsideWrite(std::function<bool()> write)
    : m_state(std::make_shared<State>())
{
    m_state->write = std::move(write);
    writer().add(m_state);
}

bool AsideWrite::result()
{
    const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
    return state && writer().result(*state);
}

void AsideWrite::abandon()
{
    if (const std::shared_ptr<State> state = std::exchange(m_state, nullptr))
        writer().abandon(*state);
}

} // namespace os
