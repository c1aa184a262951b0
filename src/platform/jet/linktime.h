#pragma once

#include <array>
#include <atomic>
#include <chrono>

// Whether a file's requests cross a slow link, told by the times of its last few requests.
//
// A slow link shows in nearly every request; a busy machine (more work than processors) in a
// few of them, whatever their length: a thread made to wait for a processor in the middle of a
// request, on a local disk, takes as long as a request over a slow link, now and then. So the
// link is slow when most of the last LinkTime::Samples requests (of those timed, while fewer),
// two at least, took SlowRequestUs or longer: a stall or two among them, however long, changes
// nothing, and a slow link is found by its first two requests.
namespace jet::detail {

// A request that takes this long crosses a slow link.
inline constexpr long long SlowRequestUs = 5000;

class LinkTime
{
public:
    static constexpr unsigned Samples = 8;

    // A request's time, as the request took it (not the time its caller waited for the thread
    // that made it). Requests side by side tell it from several threads: one of them lost is
    // of no account.
    void took(std::chrono::steady_clock::duration d)
    {
        took(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    }
    void took(long long us)
    {
        const unsigned at = m_count.fetch_add(1, std::memory_order_relaxed);
        m_us[at % Samples].store(us, std::memory_order_relaxed);
    }

    // Whether the link is slow; `unknown` while no request was timed.
    bool slow(bool unknown = false) const
    {
        const unsigned timed = m_count.load(std::memory_order_relaxed);
        if (timed == 0)
            return unknown;
        const unsigned n = timed < Samples ? timed : Samples;
        unsigned slowOnes = 0;
        for (unsigned i = 0; i < n; ++i)
            slowOnes += m_us[i].load(std::memory_order_relaxed) >= SlowRequestUs ? 1 : 0;
        return slowOnes >= 2 && 2 * slowOnes > n;
    }

    // Whether the last request timed took as long as one over a slow link (false while none
    // was): while too few are timed to tell, the last is all there is to go by.
    bool lastSlow() const
    {
        const unsigned timed = m_count.load(std::memory_order_relaxed);
        return timed > 0 && m_us[(timed - 1) % Samples].load(std::memory_order_relaxed) >= SlowRequestUs;
    }

private:
    std::array<std::atomic<long long>, Samples> m_us{};
    std::atomic<unsigned> m_count{0};
};

} // namespace jet::detail
