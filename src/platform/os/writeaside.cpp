#include "writeaside.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace os {

namespace {

class AsideWriter
{
public:
    std::future<bool> start(std::function<bool()> write)
    {
        std::packaged_task<bool()> task(std::move(write));
        std::future<bool> done = task.get_future();
        if (::getpid() != m_pid) {
            task();
            return done;
        }
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_tasks.push_back(std::move(task));
            if (!m_started) {
                m_started = true;
                std::thread([this] { run(); }).detach();
            }
        }
        m_more.notify_one();
        return done;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_more.wait(lock, [this] { return !m_tasks.empty(); });
            std::packaged_task<bool()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    const pid_t m_pid = ::getpid();
    std::mutex m_lock;
    std::condition_variable m_more;
    std::deque<std::packaged_task<bool()>> m_tasks;
    bool m_started = false;
};

} // namespace

std::future<bool> writeAside(std::function<bool()> write)
{
    // Never destroyed: its thread waits on it until the process ends.
    static AsideWriter *const writer = new AsideWriter;
    return writer->start(std::move(write));
}

} // namespace os
