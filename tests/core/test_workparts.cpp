/*
 * Checks workparts::run, which calls a function once for each part number from 0 up, spread over
 * threads. The tests count the runs of each part and the threads used, nest one run in another,
 * and call it while the pool is occupied.
 */
#include "core/workparts.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

TEST(WorkParts, EveryPartRunsOnceOnAtMostTheThreadsAsked)
{
    struct Case {
        int parts, width;
    };
    // Width 0 sets no limit of its own, so only threads() bounds those cases; width 1 must keep to
    // a single thread.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{257, 0}, Case{64, 1}, Case{64, 3}}) {
        SCOPED_TRACE(testing::Message() << c.parts << " parts, width " << c.width);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(c.parts));
        std::mutex lock;
        std::set<std::thread::id> threads;
        workparts::run(
            c.parts,
            [&](int p) {
                ++runs[size_t(p)];
                std::lock_guard<std::mutex> hold(lock);
                threads.insert(std::this_thread::get_id());
            },
            c.width);
        for (int p = 0; p < c.parts; ++p)
            EXPECT_EQ(runs[size_t(p)].load(), 1) << "part " << p;
        if (c.width > 0)
            EXPECT_LE(int(threads.size()), c.width);
        EXPECT_LE(int(threads.size()), workparts::threads());
    }
}

TEST(WorkParts, NestedCallsFinish)
{
    std::atomic<int> done{0};
    // Eight outer parts start eight inner ones each, 64 in all. Outer parts that held their
    // threads while waiting for free ones would never finish.
    workparts::run(8, [&](int) { workparts::run(8, [&](int) { ++done; }); });
    EXPECT_EQ(done.load(), 64);
}

// With every thread of the pool held by other work, a call still finishes,
// on the calling thread alone.
TEST(WorkParts, ACallDoesNotWaitForABusyPool)
{
    const int holders = workparts::threads();
    std::mutex lock;
    std::condition_variable changed;
    int held = 0;
    bool release = false;
    auto holding = std::async(std::launch::async, [&] {
        // Each part blocks until release, so no thread can take a second one, and held reaches
        // holders only with that many threads occupied.
        workparts::run(holders, [&](int) {
            std::unique_lock<std::mutex> hold(lock);
            ++held;
            changed.notify_all();
            changed.wait(hold, [&] { return release; });
        });
    });
    const auto letGo = [&] {
        std::lock_guard<std::mutex> hold(lock);
        release = true;
        changed.notify_all();
    };
    {
        std::unique_lock<std::mutex> hold(lock);
        const bool allHeld = changed.wait_for(hold, std::chrono::seconds(60), [&] { return held == holders; });
        if (!allHeld) {
            // letGo takes the same mutex, so it must be given up first.
            hold.unlock();
            letGo();
            holding.wait();
            FAIL() << "the pool's threads did not all start within a minute";
        }
    }
    std::atomic<int> done{0};
    auto call = std::async(std::launch::async, [&] { workparts::run(50, [&](int) { ++done; }); });
    const bool finished = call.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Released before anything is asserted: a failed run would otherwise leave both futures
    // waiting for ever.
    letGo();
    call.wait();
    holding.wait();
    EXPECT_TRUE(finished);
    EXPECT_EQ(done.load(), 50);
}
