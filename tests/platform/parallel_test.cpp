// The worker count follows the CPUs the process may run on.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <vector>

#include "platform/parallel.h"

namespace tobrik {
namespace {

// Narrows the calling thread's affinity mask to the first k CPUs of the
// mask it had, and restores that mask on destruction.
class NarrowedAffinity {
 public:
  NarrowedAffinity() { ok_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0; }
  ~NarrowedAffinity() {
    if (ok_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  bool ok() const { return ok_; }
  int allowed() const { return CPU_COUNT(&saved_); }
  bool narrow_to(int k) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < k; ++c)
      if (CPU_ISSET(c, &saved_)) {
        CPU_SET(c, &set);
        ++taken;
      }
    return sched_setaffinity(0, sizeof set, &set) == 0;
  }

 private:
  cpu_set_t saved_;
  bool ok_ = false;
};

TEST(Workers, CountIsTheCpusOfTheAffinityMask) {
  NarrowedAffinity a;
  if (!a.ok()) GTEST_SKIP() << "the affinity mask cannot be read here";
  EXPECT_EQ(allowed_cpus(), a.allowed());
  EXPECT_EQ(worker_count(), a.allowed());
  for (int k : {1, 2, 3}) {
    if (k > a.allowed()) continue;
    ASSERT_TRUE(a.narrow_to(k));
    EXPECT_EQ(allowed_cpus(), k) << k;
    EXPECT_EQ(worker_count(0), k) << k;
    EXPECT_EQ(worker_count(5), 5) << k;  // a count asked for stands
    // A loop on the default count still covers every item once.
    std::vector<std::atomic<int>> seen(50);
    parallel_for(50, worker_count(), [&](int item, int) { ++seen[item]; });
    for (const auto& s : seen) EXPECT_EQ(s.load(), 1);
  }
}

}  // namespace
}  // namespace tobrik
