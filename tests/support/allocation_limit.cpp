/*
 * Replaces global operator new so each allocation asks refuse() first, against one process-wide
 * Limit that the AllocationLimit constructor fills and its destructor lifts again.
 */
#include "support/allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace test_support {
namespace {

struct Limit {
  std::atomic<std::size_t> bytes{std::numeric_limits<std::size_t>::max()};
  std::atomic<int> skip{0};
  std::atomic<int> failures{0};
  std::atomic<int> refused{0};
};

Limit& limit() {
  static Limit l;
  return l;
}

// Only allocations above the size use up skip, then failures. With skip 1 and failures 1, the
// first large one passes, the second is refused, the third passes.
bool refuse(std::size_t n) {
  Limit& l = limit();
  if (n <= l.bytes.load(std::memory_order_relaxed)) return false;
  if (l.skip.fetch_sub(1) > 0) return false;
  if (l.failures.fetch_sub(1) <= 0) return false;
  l.refused.fetch_add(1);
  return true;
}

}  // namespace

AllocationLimit::AllocationLimit(std::size_t bytes, int skip, int failures) {
  limit().skip = skip;
  limit().failures = failures;
  limit().refused = 0;
  // bytes is set last, so the counters are in place before any allocation can be refused.
  limit().bytes = bytes;
}

AllocationLimit::~AllocationLimit() { limit().bytes = std::numeric_limits<std::size_t>::max(); }

int AllocationLimit::refused() const { return limit().refused.load(); }

}  // namespace test_support

void* operator new(std::size_t n) {
  if (test_support::refuse(n)) throw std::bad_alloc();
  // malloc(0) may return null, so one byte is asked for, leaving null to mean failure only.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// The replacement pairs malloc with free; GCC sees only a `new` reaching free().
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
