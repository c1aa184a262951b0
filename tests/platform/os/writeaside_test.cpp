// Writes handed to the writing thread.
#include "platform/os/writeaside.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A write the thread is held in until it is let go.
struct HeldWrite
{
    std::mutex lock;
    std::condition_variable changed;
    bool begun = false;
    bool letGo = false;

    bool operator()()
    {
        std::unique_lock<std::mutex> held(lock);
        begun = true;
        changed.notify_all();
        // Bounded: a test that fails leaves no thread held for good.
        return changed.wait_for(held, std::chrono::seconds(30), [this] { return letGo; });
    }
    bool waitBegun()
    {
        std::unique_lock<std::mutex> held(lock);
        return changed.wait_for(held, std::chrono::seconds(30), [this] { return begun; });
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> held(lock);
            letGo = true;
        }
        changed.notify_all();
    }
};

} // namespace

// A write the thread has begun gives its own result once done; one it has not begun by the
// time its result is asked for is done by the caller, which never waits for the thread; one
// given up before the thread begins it is never done. Each is done once.
TEST(AsideWrite, TheThreadOrTheCallerDoesEachWriteOnce)
{
    // Shared with the write: a test that fails before it lets the write go leaves the thread
    // held on a live object, not on one gone with the test.
    const auto heldWrite = std::make_shared<HeldWrite>();
    HeldWrite &held = *heldWrite;
    os::AsideWrite first([heldWrite] { return (*heldWrite)(); });
    ASSERT_TRUE(held.waitBegun());

    // Behind the held write: taken by the caller.
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    os::AsideWrite second([&] {
        ++runs;
        ranOn = std::this_thread::get_id();
        return false;
    });
    EXPECT_TRUE(second.pending());
    EXPECT_FALSE(second.result());
    EXPECT_FALSE(second.pending());
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    std::atomic<int> abandonedRuns{0};
    os::AsideWrite abandoned([&] {
        ++abandonedRuns;
        return true;
    });
    abandoned.abandon();

    held.release();
    EXPECT_TRUE(first.result());
    // Past the writes taken or given up, the thread or the caller does a later one.
    os::AsideWrite last([] { return true; });
    EXPECT_TRUE(last.result());
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(abandonedRuns.load(), 0);
}

// A child forked while the thread is in a write has no thread to finish it: the result of that
// write is a failure there and a write given up is let go, never waited for, while a write
// the child makes itself is done by the child.
TEST(AsideWrite, AForkedChildNeverWaitsForTheThreadItHasNot)
{
    const auto heldWrite = std::make_shared<HeldWrite>();
    os::AsideWrite first([heldWrite] { return (*heldWrite)(); });
    ASSERT_TRUE(heldWrite->waitBegun());
    const pid_t child = ::fork();
    if (child == 0) {
        os::AsideWrite alsoFirst = first;
        alsoFirst.abandon();
        const bool firstFailed = !first.result();
        os::AsideWrite own([] { return true; });
        const bool ownDone = own.result();
        ::_exit(firstFailed && ownDone ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // The child's work is a few calls: one still running after the bound hangs.
    int status = -1;
    for (int i = 0; i < 3000 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (status == -1) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "the child waited for a thread it does not have";
    }
    heldWrite->release();
    EXPECT_TRUE(first.result());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
