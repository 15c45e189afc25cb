#pragma once
// A build begun on a thread of its own ahead of the start-up step that needs
// it (the first start); the step takes its answer in its turn. A QThread, so
// that the database connection the build opens on it is released when it ends.
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class BuildAhead {
public:
    BuildAhead() = default;
    BuildAhead(const BuildAhead&) = delete;
    BuildAhead& operator=(const BuildAhead&) = delete;
    ~BuildAhead() { wait(); }

    void start(const std::function<bool()>& build)
    {
        thread.reset(QThread::create([this, build]() { answer = build(); }));
        thread->start();
    }
    bool started() const { return thread != nullptr; }
    // Waits for the answer, calling `tick` on the calling thread every 50 ms
    // meanwhile; false when none was started.
    bool take(const std::function<void()>& tick = {})
    {
        if (!thread)
            return false;
        while (!thread->wait(50))
            if (tick)
                tick();
        thread.reset();
        return answer;
    }
    void wait()
    {
        if (thread)
            thread->wait();
    }

private:
    std::unique_ptr<QThread> thread;
    std::atomic<bool> answer{false};
};
