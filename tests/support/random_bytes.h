// Random bytes for the tests of every folder, from a generator the caller seeds, so that a
// failing case can be run again.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace test_support {

// `length` bytes, each of the 256 values equally likely.
inline std::string randomBytes(std::mt19937& rng, std::size_t length) {
  std::uniform_int_distribution<int> any(0, 255);
  std::string bytes(length, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(any(rng));
  return bytes;
}

inline std::string randomBytes(std::size_t length, unsigned seed) {
  std::mt19937 rng(seed);
  return randomBytes(rng, length);
}

}  // namespace test_support
