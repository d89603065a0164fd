#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tobrik {

namespace {
// Set on the threads of a loop that runs on several workers: a loop started
// inside one of them runs on that thread alone.
thread_local bool in_workers = false;
}  // namespace

int worker_count(int requested) {
  if (requested > 0) return requested;
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? static_cast<int>(hw) : 1;
}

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
