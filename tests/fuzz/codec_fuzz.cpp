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

#include "codec/exact_size.h"
#include "codec/into_buffer.h"
#include "codec/kernels.h"
#include "codec/oracle.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

using codec_test::decodeExactly;
using codec_test::encodeExactly;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& kernels = codec::availableKernels();
  const codec::Kernel kernel = kernels[data[0] % kernels.size()];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  // Inputs and results are copied into buffers of exactly the allowed size.
  const std::string encoded = encodeExactly(kernel, input);
  check(encoded.size() == codec::encodedSize(input.size()));
  check(encoded == oracle::encode(input));
  check(decodeExactly(kernel, encoded) == input);
  const std::string decoded = decodeExactly(kernel, input);
  check(decoded == oracle::decode(input));

  // Cut where the kernel byte says, the two pieces decode to the same bytes as the whole.
  const std::size_t cut = data[0] % (input.size() + 1);
  std::vector<char> first(codec::decodedSizeBound(cut));
  char rest[3];
  const codec::DecodedPiece piece = codec::decodePieceWith(
      kernel, reinterpret_cast<const unsigned char*>(input.data()), cut, first.data(), rest);
  check(piece.restLength <= 3);
  const std::string second = std::string(rest, piece.restLength) + std::string(input.substr(cut));
  check(std::string(first.data(), piece.written) + decodeExactly(kernel, second) == decoded);
  return 0;
}
