#include "platform/jet/linktime.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using jet::detail::LinkTime;

namespace {

// A link's requests, one after the other, in microseconds: the i-th request's time.
using Requests = std::function<long long(int i, std::mt19937 &random)>;

// A request to a local disk: some tens of microseconds.
long long localRequest(std::mt19937 &random)
{
    return std::uniform_int_distribution<long long>(8, 90)(random);
}

// A request over a link of `ms` milliseconds, a little more or less, and now and then (one in
// five) one the link's own cache answers at once.
Requests overLink(int ms)
{
    return [ms](int i, std::mt19937 &random) -> long long {
        if (i % 5 == 4)
            return localRequest(random);
        return ms * 1000 + std::uniform_int_distribution<long long>(-300, 1500)(random);
    };
}

// A local disk on a machine with more work than its processors: the request's thread now and
// then waits for a processor in its middle, for as long as a slow link's request or far longer:
// `runOf` requests running, from the `from`-th, in every `stallEvery`.
Requests stalledNowAndThen(int stallEvery, int from, int runOf, int stallMs)
{
    return [=](int i, std::mt19937 &random) -> long long {
        if (i % stallEvery >= from && i % stallEvery < from + runOf)
            return stallMs * 1000 + std::uniform_int_distribution<long long>(0, 20'000)(random);
        return localRequest(random);
    };
}

// The first request after which the link counts as slow, and whether it counted as slow at
// every request from then on (of `count`); -1: never.
std::pair<int, bool> slowFrom(const Requests &requests, int count, unsigned seed)
{
    std::mt19937 random(seed);
    LinkTime time;
    int first = -1;
    bool stayed = true;
    for (int i = 0; i < count; ++i) {
        time.took(requests(i, random));
        if (time.slow() && first < 0)
            first = i;
        else if (!time.slow() && first >= 0)
            stayed = false;
    }
    return {first, stayed};
}

// A slow link is found by its first requests and stays found; a local disk whose requests
// stall now and then for a processor, however long each stall, is never taken for one.
TEST(LinkTimeTest, ASlowLinkIsFoundAtOnceAndALocalDiskStalledByABusyMachineNever)
{
    const struct
    {
        const char *what;
        Requests requests;
        int slowBy; // the request by which the link is slow; -1: never
    } cases[] = {
        {"a link of 6 ms", overLink(6), 1},
        {"a link of 30 ms", overLink(30), 1},
        {"a link of 100 ms", overLink(100), 1},
        {"a local disk", stalledNowAndThen(1'000'000, 0, 0, 0), -1},
        {"a local disk stalled at every fourth request for 30 ms", stalledNowAndThen(4, 0, 1, 30),
         -1},
        {"a local disk stalled at two requests running in eight for 40 ms",
         stalledNowAndThen(8, 3, 2, 40), -1},
        {"a local disk stalled at its first request for 200 ms",
         stalledNowAndThen(1'000'000, 0, 1, 200), -1},
    };
    for (const auto &c : cases) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
            const auto [first, stayed] = slowFrom(c.requests, 400, seed);
            if (c.slowBy < 0) {
                EXPECT_EQ(first, -1);
            } else {
                EXPECT_GE(first, 0);
                EXPECT_LE(first, c.slowBy);
                EXPECT_TRUE(stayed);
            }
        }
    }
}

// A link whose requests change their time (a share that became slow, or quick again) is
// told by its next few requests, whatever came before.
TEST(LinkTimeTest, ALinkThatChangesIsToldByItsNextFewRequests)
{
    for (const bool becomesSlow : {true, false}) {
        SCOPED_TRACE(becomesSlow ? "becomes slow" : "becomes quick");
        LinkTime time;
        const long long before = becomesSlow ? 40 : 30'000;
        const long long after = becomesSlow ? 30'000 : 40;
        for (int i = 0; i < 100; ++i)
            time.took(before);
        ASSERT_EQ(time.slow(), !becomesSlow);
        int told = -1;
        for (int i = 0; i < 20 && told < 0; ++i) {
            time.took(after);
            if (time.slow() == becomesSlow)
                told = i;
        }
        EXPECT_GE(told, 0);
        EXPECT_LT(told, int(LinkTime::Samples));
    }
    // Two stalls of a busy machine at a file's very first requests look like a slow link:
    // the next few requests tell otherwise.
    {
        LinkTime time;
        time.took(40'000);
        time.took(40'000);
        EXPECT_TRUE(time.slow());
        for (int i = 0; i < 2; ++i)
            time.took(40);
        EXPECT_FALSE(time.slow());
    }
    // Before any request, as the caller says.
    EXPECT_FALSE(LinkTime().slow());
    EXPECT_TRUE(LinkTime().slow(true));
}

} // namespace
