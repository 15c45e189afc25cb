#pragma once
// The one way work is split across the cores: the work is cut into parts, and
// the calling thread and the threads of one pool of the process's own each
// take the next part not yet taken until none is left. A pool thread that
// starts only after the last part was taken finds none and ends without
// waiting on anything, so on a loaded machine the caller waits at most for
// the part a descheduled thread holds, not for a thread to start; and the
// loading jobs on the global pool never hold a search up. Calls may nest.
#include <functional>

namespace workparts {

// The threads that take parts: the pool's and the caller's.
int threads();

// work(0) .. work(parts - 1), each once, on at most `width` threads (0: all of
// threads()); returns once every part is done.
void run(int parts, const std::function<void(int)>& work, int width = 0);

// work(item) for every item of a vector-like container, as run.
template <typename Items, typename Work> void each(Items& items, Work work, int width = 0)
{
    run(
        int(items.size()), [&](int i) { work(items[size_t(i)]); }, width);
}

} // namespace workparts
