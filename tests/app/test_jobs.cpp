/*
 * Checks how the application object keeps count of background jobs: futures given to
 * addBackgroundTask stay listed until their finish has been handled in the event loop, and leaving
 * the program waits for those still running. Several tests hold their worker threads on
 * semaphores, so that the test decides when a job ends, and then turn the event loop in short
 * slices until the count has dropped. Counts and names come from the object itself; order and
 * wording are read back from the log, where entries are found by the signature of the method that
 * wrote them.
 */
#include "app/hadithapplication.h"
#include "tests/app/appfixture.h"
#include "tests/testutil/bounded.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent>

#include <thread>

namespace {

class Jobs : public ProgramFolderTest {
protected:
    // Returns the texts logged from one place, in file order. An entry looks like
    // "[place]::text\r\n"; splitting at "\n" leaves the "\r" at the end, so "[p]::One finished.\r"
    // gives "One finished.". An entry without text gives an empty element and is not skipped,
    // which the quit tests rely on.
    QList<QByteArray> framedLines(const char* place)
    {
        QList<QByteArray> out;
        const QByteArray prefix = QByteArray("[") + place + "]::";
        for (const QByteArray& line : logBytes().split('\n'))
            if (line.startsWith(prefix))
                out.append(line.mid(prefix.size()).chopped(1)); // drop the "\r"
        return out;
    }
    // These are compared byte for byte with what stands between the brackets, so a changed return
    // type or parameter list in the logged signature makes framedLines() return an empty list.
    static constexpr const char* addPlace = "void HadithApplication::addBackgroundTask(QString, QFuture<bool>)";
    static constexpr const char* finishPlace = "void HadithApplication::backgroundJobFinished()";
    static constexpr const char* quitPlace = "void HadithApplication::applicationAboutToQuit()";

    // A watcher's finished signal arrives through this thread's event loop, so a plain blocking
    // wait would not see the count change. After 5 seconds it returns without reporting anything;
    // the caller has to check the state itself if a timeout is to count as a failure.
    static void pumpUntil(const std::function<bool()>& done)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

} // namespace

TEST_F(Jobs, RegisteredAndRemovedByTheirOwnWatcher)
{
    Args a;
    HadithApplication app(a.argc, a.argv);
    // Both start with no permits, so each job blocks until its own release. The wait in the job is
    // bounded, so a release that does not come cannot block the worker for good.
    QSemaphore releaseFirst, releaseSecond;
    app.addBackgroundTask("loadConnections", QtConcurrent::run([&] {
                              releaseFirst.tryAcquire(1, testutil::kWaitMs);
                              return true;
                          }));
    app.addBackgroundTask("loadTextCache", QtConcurrent::run([&] {
                              releaseSecond.tryAcquire(1, testutil::kWaitMs);
                              return false;
                          }));
    EXPECT_EQ(app.backgroundJobCount(), 2);
    EXPECT_EQ(app.backgroundJobHistory(), 2);

    // The second finishes first: it is removed by name, the first stays.
    releaseSecond.release();
    pumpUntil([&] { return app.backgroundJobCount() == 1; });
    EXPECT_EQ(app.backgroundJobNames(), QStringList{"loadConnections"});
    releaseFirst.release();
    pumpUntil([&] { return app.backgroundJobCount() == 0; });

    // The "added" entry shows the count before the new job is in the list but the history with it:
    // 0 and 1 for the first, 1 and 2 for the second. The "finished" entry shows the count after
    // the removal, hence 1 and then 0.
    EXPECT_EQ(framedLines(addPlace),
              (QList<QByteArray>{"background job ( loadConnections ) added : count-now = 0, history = 1",
                                 "background job ( loadTextCache ) added : count-now = 1, history = 2"}));
    EXPECT_EQ(framedLines(finishPlace),
              (QList<QByteArray>{"background job ( loadTextCache ) finished : count-now= 1",
                                 "background job ( loadConnections ) finished : count-now= 0"}));
    // The history counts additions, so finished jobs do not lower it.
    EXPECT_EQ(app.backgroundJobHistory(), 2);
}

TEST_F(Jobs, AlreadyFinishedFutureIsHandledThroughTheEventLoop)
{
    Args a;
    HadithApplication app(a.argc, a.argv);
    QFuture<bool> done = QtConcurrent::run([] { return true; });
    // Makes sure the job is over before it is registered. The watcher still reports the finish by
    // an event, so the job stays listed until the loop turns.
    done.waitForFinished();
    app.addBackgroundTask("HadithView::initializeData ( t )", done);
    EXPECT_EQ(app.backgroundJobCount(), 1); // not before events run
    pumpUntil([&] { return app.backgroundJobCount() == 0; });
    EXPECT_EQ(app.backgroundJobCount(), 0);
}

TEST_F(Jobs, UnknownWatcherIsReportedAndChangesNothing)
{
    Args a;
    HadithApplication app(a.argc, a.argv);
    QSemaphore hold;
    app.addBackgroundTask("kept", QtConcurrent::run([&] {
                              hold.tryAcquire(1, testutil::kWaitMs);
                              return true;
                          }));
    QFutureWatcher<bool> stranger;
    // Connected straight to the slot without addBackgroundTask, so the slot gets a sender that is
    // not in its list. The connection is made before setFuture so that the finish cannot be
    // missed.
    QObject::connect(&stranger, SIGNAL(finished()), &app, SLOT(backgroundJobFinished()));
    stranger.setFuture(QtConcurrent::run([] { return true; }));
    // The job count does not change here, so the log entry is the only sign that the slot has run.
    pumpUntil([&] { return framedLines(finishPlace).size() == 1; });
    EXPECT_EQ(framedLines(finishPlace), QList<QByteArray>{"in-recognized background job"});
    EXPECT_EQ(app.backgroundJobCount(), 1);
    hold.release();
    pumpUntil([&] { return app.backgroundJobCount() == 0; });
}

TEST_F(Jobs, QuitWaitsForEveryRunningJob)
{
    Args a;
    // Lives outside the application's block so that it can be read after teardown, and is atomic
    // because the worker threads raise it.
    QAtomicInt finished(0);
    {
        HadithApplication app(a.argc, a.argv);
        // The jobs end only once the quit handler has counted them, however
        // slowly this thread comes to its event loop.
        QSemaphore go;
        for (const char* name : {"loadConnections", "loadTextCache"}) {
            app.addBackgroundTask(name, QtConcurrent::run([&] {
                                      go.tryAcquire(1, testutil::kWaitMs);
                                      finished.ref();
                                      return true;
                                  }));
        }
        // The main thread is busy inside the quit handler while the jobs run, so another thread
        // has to let them go. It watches the log for the handler's count and then gives two
        // permits, one per job; after kWaitMs it gives them anyway, so the test cannot hang.
        std::thread releaser([&] {
            QElapsedTimer t;
            t.start();
            while (!logBytes().contains("background jobs still running") && t.elapsed() < testutil::kWaitMs)
                QThread::msleep(5);
            go.release(2);
        });
        // Queued so that it runs once exec() is turning the loop; a quit() before exec() would
        // have no effect.
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
        // The thread uses the semaphore by reference, and destroying a std::thread that has not
        // been joined ends the process.
        releaser.join();
        // aboutToQuit ran before exec returned: both jobs are over.
        EXPECT_EQ(finished.loadAcquire(), 2);
    }
    // The handler writes an empty entry first, then the number of jobs, one line per finished job
    // and the closing line.
    EXPECT_EQ(framedLines(quitPlace), (QList<QByteArray>{"", "background jobs still running: 2", "One finished.",
                                                         "One finished.", "Now you can quit."}));
}

TEST_F(Jobs, QuitWithoutJobsLogsOnlyTheEmptyEntries)
{
    Args a;
    {
        HadithApplication app(a.argc, a.argv);
        QWidget window;
        window.show();
        QTimer::singleShot(0, &window, &QWidget::close);
        // Bounded: should the closing not end the loop, the test fails, not hangs.
        QTimer backstop;
        backstop.setSingleShot(true);
        QObject::connect(&backstop, &QTimer::timeout, &app, [&] {
            ADD_FAILURE() << "the loop did not end";
            app.quit();
        });
        backstop.start(testutil::kWaitMs);
        app.exec(); // the last window closing ends the loop
    }
    EXPECT_EQ(framedLines("void HadithApplication::applicationLastWindowClosed()"), QList<QByteArray>{""});
    EXPECT_EQ(framedLines(quitPlace), QList<QByteArray>{""});
    const QByteArray log = logBytes();
    // indexOf gives -1 for a missing text, which would pass this comparison; the two checks above
    // have already shown that both entries exist.
    EXPECT_LT(log.indexOf("applicationLastWindowClosed"), log.indexOf("applicationAboutToQuit"));
}

TEST_F(Jobs, TeardownWithoutQuitStillWaits)
{
    Args a;
    QAtomicInt finished(0);
    {
        HadithApplication app(a.argc, a.argv);
        // The block ends long before the 150 ms are over, so the counter can be 1 afterwards only
        // if the destructor waited for the job.
        app.addBackgroundTask("late", QtConcurrent::run([&] {
                                  QThread::msleep(150);
                                  finished.ref();
                                  return true;
                              }));
    } // a failed start never runs the event loop
    EXPECT_EQ(finished.loadAcquire(), 1);
}
