// Builds a codec result in place: the string is sized once to an upper bound, filled through
// a raw pointer, and trimmed to what was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace codec {

// Large results are written once from start to end, so backing them with transparent huge
// pages saves hundreds of page faults per megabyte, and mapping all their pages in one call
// before writing (MADV_POPULATE_WRITE, Linux 5.14 on) saves the fault per page that is left:
// 3-5% of a 64 MiB encode with huge pages, a third without them. Both are hints; where the
// kernel refuses one, the writes fault the pages in as usual.
inline void prepareLargeResult([[maybe_unused]] const char* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size < 4 * kHugePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const auto within = [&](std::size_t unit, int advice) {
    const auto begin = (start + unit - 1) & ~(unit - 1);
    const auto end = (start + size) & ~(unit - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, advice);
  };
#if defined(MADV_HUGEPAGE)
  within(kHugePage, MADV_HUGEPAGE);
#endif
  // Older C libraries lack the name; older kernels answer EINVAL.
  constexpr int kPopulateWrite = 23;
#if defined(MADV_POPULATE_WRITE)
  static_assert(MADV_POPULATE_WRITE == kPopulateWrite);
#endif
  within(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), kPopulateWrite);
#endif
}

// fill(char* out) writes at most `capacity` bytes and returns how many it wrote.
template <class Fill>
std::string makeResult(std::size_t capacity, Fill fill) {
  std::string out;
#if defined(__cpp_lib_string_resize_and_overwrite)
  // Skips zero-filling memory that is about to be overwritten.
  out.resize_and_overwrite(capacity, [&](char* data, std::size_t size) {
    prepareLargeResult(data, size);
    return fill(data);
  });
#else
  out.resize(capacity);
  out.resize(fill(out.data()));
#endif
  return out;
}

}  // namespace codec
