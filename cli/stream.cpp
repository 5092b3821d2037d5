#include "cli/stream.h"

#include <cstring>
#include <vector>

#include "cli/chunk_converter.h"
#include "cli/utf8_boundary.h"
#include "codec/into_buffer.h"
#include "codepage/code_page.h"

namespace cli {
namespace {

// Reads straight into the converter's buffer: no copy between reading and converting.
void convertBytes(InputFile& input, ChunkConverter& converter, Progress& progress) {
  for (;;) {
    const auto space = converter.space();
    const std::size_t got = input.fill(space);
    progress.advance(got);
    converter.added(got);
    if (got < space.size()) break;
  }
  converter.finish();
}

// Converts UTF-8 to the code page a block at a time. A multi-byte character cut by the end
// of a block is carried over to the next one, so the result equals converting the whole
// text at once.
std::size_t encodeUtf8(InputFile& input, ChunkConverter& converter, Progress& progress) {
  std::vector<char> block(ChunkConverter::kGroupsPerChunk * 3);
  std::size_t carried = 0;
  std::size_t replaced = 0;
  for (;;) {
    const std::size_t got = input.fill(std::span(block).subspan(carried));
    progress.advance(got);
    const bool ended = carried + got < block.size();
    const std::string_view filled(block.data(), carried + got);
    const std::size_t cut = ended ? filled.size() : completeUtf8Prefix(filled);
    converter.append(code_page::fromUtf8(filled.substr(0, cut), &replaced));
    carried = filled.size() - cut;
    std::memmove(block.data(), block.data() + cut, carried);
    if (ended) break;
  }
  converter.finish();
  return replaced;
}

}  // namespace

std::optional<std::uint64_t> resultSizeBound(Direction direction, bool text,
                                             std::optional<std::uint64_t> inputSize) {
  if (!inputSize) return std::nullopt;
  if (direction == Direction::Encode) return codec::encodedSize(*inputSize);
  if (text) return std::nullopt;
  return codec::decodedSizeBound(*inputSize);
}

std::size_t convertStream(InputFile& input, OutputFile& output, Progress& progress, Direction direction,
                          bool text) {
  ChunkConverter converter(direction, text && direction == Direction::Decode, output);
  if (text && direction == Direction::Encode) return encodeUtf8(input, converter, progress);
  convertBytes(input, converter, progress);
  return 0;
}

}  // namespace cli
