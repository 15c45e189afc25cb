/*
 * Deals out part numbers from an atomic counter to the caller and to helper jobs on a private
 * pool, then blocks the caller until the count of finished parts reaches the total. Both counters
 * live in a block that the helpers share, since a helper may start after run() has returned.
 */
#include "core/workparts.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace workparts {

namespace {

QThreadPool& pool()
{
    static QThreadPool parts;
    // The static initializer sizes the pool once, even with concurrent first calls. With 8 cores
    // the pool gets 7 threads and the caller is the eighth.
    static const bool sized = [] {
        parts.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        // Kept between calls: a search after a pause would otherwise start them again.
        parts.setExpiryTimeout(-1);
        return true;
    }();
    (void)sized;
    return parts;
}

} // namespace

int threads()
{
    return pool().maxThreadCount() + 1;
}

void run(int parts, const std::function<void(int)>& work, int width)
{
    if (parts <= 1) {
        if (parts == 1)
            work(0);
        return;
    }
    struct Shared {
        std::atomic<int> next{0};
        int parts = 0;
        const std::function<void(int)>* work = nullptr; // only called for a part taken
        std::mutex lock;
        std::condition_variable finished;
        int done = 0;
    };
    const auto shared = std::make_shared<Shared>();
    shared->parts = parts;
    // Points at the caller's object, valid only until run() returns; a late helper gets a number
    // past the end and never follows it.
    shared->work = &work;
    const auto drain = [](Shared& s) {
        int mine = 0;
        for (int p = s.next.fetch_add(1); p < s.parts; p = s.next.fetch_add(1)) {
            (*s.work)(p);
            ++mine;
        }
        if (mine == 0)
            return;
        std::lock_guard<std::mutex> hold(s.lock);
        s.done += mine;
        if (s.done == s.parts)
            s.finished.notify_all();
    };
    const int wide = width > 0 ? std::min(width, threads()) : threads();
    // 3 parts on 8 threads queue 2 helpers; a width of 1 queues none.
    const int helpers = std::min(parts, wide) - 1;
    for (int i = 0; i < helpers; ++i)
        pool().start([shared, drain] { drain(*shared); });
    drain(*shared);
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->finished.wait(hold, [&shared] { return shared->done == shared->parts; });
}

} // namespace workparts
