#include "core/aside.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThreadPool>

namespace aside {

void run(QThreadPool* pool, const std::function<void()>& work)
{
    QEventLoop loop;
    // Posted to this thread, so the end is seen inside exec() however soon it comes.
    pool->start([&loop, &work]() {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace aside
