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

// Large results are written once from start to end, so mapping all their pages in one call
// before writing (MADV_POPULATE_WRITE, Linux 5.14 on) saves a page fault per page: a third of
// a 64 MiB encode. It is a hint; where the kernel refuses it, the writes fault the pages in as
// usual. Results get no huge-page hint: huge pages are fast only while just freed ones are at
// hand (a benchmark loop), but a result is usually written to memory that has not been used
// for a while, and there they cost several times more to supply than small pages (measured:
// the window's click with 100 MB in each box 390 ms with the hint, 81 ms without).
inline void prepareLargeResult([[maybe_unused]] const char* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__)
  constexpr std::size_t kLarge = std::size_t{8} << 20;
  if (size < kLarge) return;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const auto begin = (start + page - 1) & ~(page - 1);
  const auto end = (start + size) & ~(page - 1);
  // Older C libraries lack the name; older kernels answer EINVAL.
  constexpr int kPopulateWrite = 23;
#if defined(MADV_POPULATE_WRITE)
  static_assert(MADV_POPULATE_WRITE == kPopulateWrite);
#endif
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite);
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
