// Running out of memory on purpose: a program linking the `allocation_limit` library gets a
// global operator new that refuses chosen allocations while an AllocationLimit is alive.
#pragma once

#include <cstddef>
#include <limits>

namespace test_support {

// Allocations of more than `bytes` throw std::bad_alloc: after the first `skip` of them were
// allowed, and at most `failures` times.
class AllocationLimit {
 public:
  explicit AllocationLimit(std::size_t bytes, int skip = 0, int failures = std::numeric_limits<int>::max());
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

  // How many allocations were refused so far.
  int refused() const;
};

}  // namespace test_support
