// Arbitrary bytes through both directions of the codec: the fast code must agree with the
// plain oracle, encoding must round-trip, and output lengths must follow their formulas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codec/base64.h"
#include "codec/oracle.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string encoded = codec::base64_encodetest2(input);
  check(encoded == oracle::encode(input));
  check(encoded.size() == (4 * size + 2) / 3);
  check(codec::base64_decodeTest2(encoded) == input);

  const std::string decoded = codec::base64_decodeTest2(input);
  check(decoded == oracle::decode(input));
  check(decoded.size() <= (size + 3) / 4 * 3);
  return 0;
}
