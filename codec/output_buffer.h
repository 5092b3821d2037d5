// Builds a codec result in place: the string is sized once to an upper bound, filled through
// a raw pointer, and trimmed to what was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace codec {

// Large results are written once from start to end, so backing them with transparent huge
// pages saves hundreds of page faults per megabyte. Only a hint; failure changes nothing.
inline void adviseHugePages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size < 4 * kHugePage) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// fill(char* out) writes at most `capacity` bytes and returns how many it wrote.
template <class Fill>
std::string makeResult(std::size_t capacity, Fill fill) {
  std::string out;
#if defined(__cpp_lib_string_resize_and_overwrite)
  // Skips zero-filling memory that is about to be overwritten.
  out.resize_and_overwrite(capacity, [&](char* data, std::size_t size) {
    adviseHugePages(data, size);
    return fill(data);
  });
#else
  out.resize(capacity);
  out.resize(fill(out.data()));
#endif
  return out;
}

}  // namespace codec
