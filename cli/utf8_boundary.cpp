#include "cli/utf8_boundary.h"

namespace cli {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces: 1 for ASCII and for bytes that cannot start a sequence.
std::size_t sequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::size_t completeUtf8Prefix(std::string_view block) {
  // Every byte that is not a continuation byte starts a character, whatever precedes it:
  // a sequence never spans one. So only the last such byte, if it is among the last four,
  // can start a sequence that the next block completes.
  const std::size_t size = block.size();
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(block[size - back]);
    if (isContinuation(byte)) continue;
    return sequenceLength(byte) > back ? size - back : size;
  }
  return size;
}

}  // namespace cli
