// Arbitrary bytes through both directions of the codec: every kernel must agree with the
// plain oracle, encoding must round-trip, output lengths must follow their formulas, and a
// text decoded in two pieces must give the bytes of the whole. The first input byte picks
// the kernel among those this CPU runs and where to cut; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "codec/into_buffer.h"
#include "codec/kernels.h"
#include "codec/oracle.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Results written into buffers of exactly the allowed size, so that AddressSanitizer sees a
// kernel writing one byte too far.
std::string encodeExactly(codec::Kernel kernel, std::string_view text) {
  std::vector<char> out((4 * text.size() + 2) / 3);
  const std::size_t written = codec::encodeIntoWith(
      kernel, reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
  check(written == out.size());
  return {out.data(), written};
}

std::string decodeExactly(codec::Kernel kernel, std::string_view text) {
  std::vector<char> out((text.size() + 3) / 4 * 3);
  const std::size_t written = codec::decodeIntoWith(
      kernel, reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
  check(written <= out.size());
  return {out.data(), written};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& kernels = codec::availableKernels();
  const codec::Kernel kernel = kernels[data[0] % kernels.size()];
  // The text ends where libFuzzer's buffer ends, so reading past it is caught too.
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string encoded = encodeExactly(kernel, input);
  check(encoded == oracle::encode(input));
  check(decodeExactly(kernel, encoded) == input);
  const std::string decoded = decodeExactly(kernel, input);
  check(decoded == oracle::decode(input));

  // Cut where the kernel byte says, the two pieces decode to the same bytes as the whole.
  const std::size_t cut = data[0] % (input.size() + 1);
  std::vector<char> first(codec::decodedSizeBound(cut));
  char rest[3];
  const codec::DecodedPiece piece =
      codec::decodePieceInto(reinterpret_cast<const unsigned char*>(input.data()), cut, first.data(), rest);
  check(piece.restLength <= 3);
  const std::string second = std::string(rest, piece.restLength) + std::string(input.substr(cut));
  check(std::string(first.data(), piece.written) + decodeExactly(kernel, second) == decoded);
  return 0;
}
