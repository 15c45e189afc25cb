#pragma once
// Bounded waits for tests: a failed assertion must fail the test, never leave
// it (or the next one) waiting. Pair every wait with a ScopeExit that releases
// what the test holds, so an early return frees it too.
#include <QDeadlineTimer>
#include <QFuture>
#include <QSemaphore>
#include <QThread>

#include <functional>
#include <utility>

namespace testutil {

// How long a test waits for something that normally takes milliseconds.
constexpr int kWaitMs = 10000;

// Programs built with the sanitizers run a few times slower: the waits for a
// whole program (a start, an update) are scaled by this.
#ifdef ZVN_SANITIZED
constexpr int kSlowdown = 4;
#else
constexpr int kSlowdown = 1;
#endif

// Runs its function when the scope ends, on every path.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> f) : f(std::move(f)) {}
    ~ScopeExit()
    {
        if (f)
            f();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void dismiss() { f = nullptr; }

private:
    std::function<void()> f;
};

// True when n permits came within ms.
inline bool acquireWithin(QSemaphore& s, int n = 1, int ms = kWaitMs)
{
    return s.tryAcquire(n, ms);
}

// True when the future finished within ms (it is not cancelled otherwise).
template <typename T> bool finishesWithin(const QFuture<T>& f, int ms = kWaitMs)
{
    QDeadlineTimer deadline(ms);
    while (!f.isFinished()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// True when pred() held within ms; polls without an event loop.
inline bool becomesTrueWithin(const std::function<bool()>& pred, int ms = kWaitMs)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace testutil
