#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace tobrik {

namespace {
// Set on the threads of a loop that runs on several workers: a loop started
// inside one of them runs on that thread alone.
thread_local bool in_workers = false;
}  // namespace

int allowed_cpus() {
  // The affinity mask of the calling thread (taskset, a container's cpuset),
  // in a set large enough for the machine.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    const int rc = sched_getaffinity(0, size, set);
    const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (rc == 0) return count > 0 ? count : 1;
    if (errno != EINVAL) break;  // EINVAL: the set is smaller than the kernel's
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? static_cast<int>(hw) : 1;
}

int worker_count(int requested) { return requested > 0 ? requested : allowed_cpus(); }

void parallel_for(int n, int workers, const std::function<void(int, int)>& body) {
  if (n <= 0) return;
  workers = std::clamp(workers, 1, n);
  if (in_workers) workers = 1;
  if (workers == 1) {
    for (int k = 0; k < n; ++k) body(k, 0);
    return;
  }
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex error_mutex;
  auto work = [&](int w) {
    const bool kept = in_workers;
    in_workers = true;
    struct Restore {
      bool v;
      ~Restore() { in_workers = v; }
    } restore{kept};
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const int k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= n) return;
      try {
        body(k, w);
      } catch (...) {
        std::lock_guard<std::mutex> lock(error_mutex);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(workers - 1));
  for (int t = 1; t < workers; ++t) pool.emplace_back(work, t);
  work(0);
  for (auto& th : pool) th.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace tobrik
