// A kernel's into-buffer loops with inputs and results in heap buffers of exactly the allowed
// size, so that under AddressSanitizer a kernel reading or writing one byte too far fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "codec/into_buffer.h"
#include "codec/kernels.h"

namespace codec_test {

inline std::string encodeExactly(codec::Kernel kernel, std::string_view text) {
  const std::vector<unsigned char> in(text.begin(), text.end());
  std::vector<char> out(codec::encodedSize(text.size()));
  const std::size_t written = codec::encodeIntoWith(kernel, in.data(), in.size(), out.data());
  return {out.data(), written};
}

inline std::string decodeExactly(codec::Kernel kernel, std::string_view text) {
  const std::vector<unsigned char> in(text.begin(), text.end());
  std::vector<char> out(codec::decodedSizeBound(text.size()));
  const std::size_t written = codec::decodeIntoWith(kernel, in.data(), in.size(), out.data());
  return {out.data(), written};
}

}  // namespace codec_test
