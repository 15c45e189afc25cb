#pragma once
// Work that the window's thread must wait for without stalling: it runs on a
// thread of `pool` while the calling thread's event loop goes on (painting,
// timers, queued signals, the window system's pings), the user's input held
// back until the work is done, so nothing the user does runs in between.
#include <functional>

class QThreadPool;

namespace aside {

// Returns once work() has ended on a thread of `pool`.
void run(QThreadPool* pool, const std::function<void()>& work);

} // namespace aside
