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

// The application's quit ends every event loop of the thread, the waiting one
// too; the wait still lasts until the work is over (it uses the caller's frame).
TEST(Aside, AQuitMeanwhileStillWaitsForTheWork)
{
    application();
    QThreadPool pool;
    std::atomic<bool> quitting{false}, workOver{false}, overAtReturn{false}, ran{false};
    QTimer::singleShot(0, [&]() {
        aside::run(&pool, [&]() {
            for (int i = 0; i < testutil::kWaitMs && !quitting; ++i)
                QThread::msleep(1);
            QThread::msleep(50); // the quit has ended the loop by now
            workOver = true;
        });
        overAtReturn = workOver.load();
        ran = true;
    });
    QTimer::singleShot(20, [&]() {
        quitting = true;
        QCoreApplication::exit(0);
    });
    QTimer bound; // goes with the test, so it cannot end a later test's loop
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, []() { QCoreApplication::exit(1); });
    bound.start(testutil::kWaitMs);
    QCoreApplication::exec();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(overAtReturn);
}
