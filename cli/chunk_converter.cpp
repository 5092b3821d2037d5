/*
 * Collects input in one fixed buffer, filled in place through space() and added() or by copying
 * through append(). The buffer is converted each time it fills and once more at finish(). Each
 * conversion writes its result to the output, as UTF-8 when asked, and moves any unfinished
 * decoding group to the start of the buffer.
 */
#include "cli/chunk_converter.h"

#include <algorithm>
#include <cstring>

#include "codec/into_buffer.h"
#include "codepage/code_page.h"

namespace cli {

// The input side holds whole groups and the output side holds their full result. With 16384
// groups, encoding reads 49152 bytes into 65536 characters, and decoding does the reverse.
ChunkConverter::ChunkConverter(Direction direction, bool utf8Output, OutputFile& output,
                               std::size_t groupsPerChunk)
    : direction_(direction),
      utf8Output_(utf8Output),
      output_(output),
      in_(groupsPerChunk * (direction == Direction::Encode ? 3 : 4)),
      out_(groupsPerChunk * (direction == Direction::Encode ? 4 : 3)) {}

std::span<char> ChunkConverter::space() { return std::span(in_).subspan(used_); }

void ChunkConverter::added(std::size_t count) {
  used_ += count;
  if (used_ == in_.size()) convertBuffered(false);
}

void ChunkConverter::append(std::string_view bytes) {
  while (!bytes.empty()) {
    // Takes only what fits. A full buffer is converted inside added(), which leaves room for the
    // next pass of the loop.
    const std::size_t count = std::min(bytes.size(), in_.size() - used_);
    std::memcpy(in_.data() + used_, bytes.data(), count);
    bytes.remove_prefix(count);
    added(count);
  }
}

void ChunkConverter::finish() {
  if (used_ > 0) convertBuffered(true);
}

void ChunkConverter::convertBuffered(bool endsInput) {
  const auto* in = reinterpret_cast<const unsigned char*>(in_.data());
  std::size_t length = 0;
  std::size_t carried = 0;
  char rest[3];
  if (direction_ == Direction::Encode) {
    length = codec::encodeInto(in, used_, out_.data());
  } else if (endsInput) {
    length = codec::decodeInto(in, used_, out_.data());
  } else {
    const codec::DecodedPiece piece = codec::decodePieceInto(in, used_, out_.data(), rest);
    length = piece.written;
    carried = piece.restLength;
  }
  const std::string_view result(out_.data(), length);
  if (utf8Output_) {
    output_.write(code_page::toUtf8(result));
  } else {
    output_.write(result);
  }
  // Only a decoded middle buffer fills rest. Otherwise carried is 0 and nothing is copied.
  std::memcpy(in_.data(), rest, carried);
  used_ = carried;
}

}  // namespace cli
