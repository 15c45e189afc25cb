#include "core/aside.h"
#include "tests/testutil/bounded.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

namespace {

QCoreApplication* application()
{
    static int argc = 1;
    static char name[] = "core_base_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

} // namespace

// The work can only end when the caller's timer has fired: with the caller's
// events held, it would time out instead.
TEST(Aside, TheCallersEventsRunWhileTheWorkWaitsForThem)
{
    application();
    QThreadPool pool;
    QSemaphore fired;
    QTimer::singleShot(20, [&fired]() { fired.release(); });
    std::atomic<bool> sawTimer{false};
    Qt::HANDLE workThread = nullptr;
    aside::run(&pool, [&]() {
        workThread = QThread::currentThreadId();
        sawTimer = fired.tryAcquire(1, testutil::kWaitMs);
    });
    EXPECT_TRUE(sawTimer);
    EXPECT_NE(workThread, QThread::currentThreadId());
}

// Work that is over before the loop starts still ends the wait, and what it
// wrote is seen by the caller.
TEST(Aside, WorkDoneAtOnceReturnsWithItsResult)
{
    application();
    QThreadPool pool;
    int result = 0;
    for (int i = 1; i <= 50; ++i) {
        aside::run(&pool, [&result, i]() { result = i * 2; });
        ASSERT_EQ(result, i * 2);
    }
}
