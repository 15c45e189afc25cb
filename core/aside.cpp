#include "core/aside.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QSemaphore>
#include <QThreadPool>

namespace aside {

void run(QThreadPool* pool, const std::function<void()>& work)
{
    QEventLoop loop;
    QSemaphore done;
    // The quit is posted to this thread, so the end is seen inside exec()
    // however soon it comes.
    pool->start([&loop, &done, &work]() {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        done.release();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The application's quit ends every loop at once, this one too: the work,
    // which reads this frame, is waited for all the same.
    done.acquire();
}

} // namespace aside
