// Work sharing over std::thread for the heavy loops of the analyses.
//
// The items of a loop are handed out one at a time to a fixed set of worker
// threads. Callers write each item's result into its own slot and combine
// the slots afterwards in item order, so that no result depends on the
// number of threads or on which thread ran which item.
#pragma once

#include <functional>
#include <memory>

namespace tobrik {

// The number of CPUs this process may run on (its affinity mask, which
// taskset and container CPU sets narrow), at least 1; the hardware's thread
// count only when the mask cannot be read.
int allowed_cpus();

// The number of workers to use: `requested` when it is positive, otherwise
// allowed_cpus().
int worker_count(int requested = 0);

// Calls body(k, w) for k = 0 .. n-1 on up to `workers` threads (the calling
// thread is one of them); w (0 .. workers-1) names the thread, so that a
// body can use scratch of its own. Items go out in ascending order, each to
// the next free worker. An exception thrown by a body is rethrown here after
// all workers have stopped. A loop started by a body of a loop that runs on
// several workers runs on the body's thread alone (no nested threads).
void parallel_for(int n, int workers, const std::function<void(int, int)>& body);

// The calling thread's own T, made (default-initialised, so not cleared) at
// its first use on that thread and freed when the thread ends. Large scratch
// of a routine that a run may never call costs a thread nothing this way,
// where a thread_local array would be cleared for every thread of every
// loop.
template <class T>
T& thread_scratch() {
  thread_local std::unique_ptr<T> mine;
  if (!mine) mine.reset(new T);
  return *mine;
}

}  // namespace tobrik
