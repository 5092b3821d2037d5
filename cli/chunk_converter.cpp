#include "cli/chunk_converter.h"

#include <algorithm>
#include <cstring>

#include "codec/into_buffer.h"
#include "codepage/code_page.h"

namespace cli {

ChunkConverter::ChunkConverter(Direction direction, bool utf8Output, OutputFile& output)
    : direction_(direction),
      utf8Output_(utf8Output),
      output_(output),
      in_(kGroupsPerChunk * (direction == Direction::Encode ? 3 : 4)),
      out_(kGroupsPerChunk * (direction == Direction::Encode ? 4 : 3)) {}

std::span<char> ChunkConverter::space() { return std::span(in_).subspan(used_); }

void ChunkConverter::added(std::size_t count) {
  used_ += count;
  if (used_ == in_.size()) convertBuffered();
}

void ChunkConverter::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), in_.size() - used_);
    std::memcpy(in_.data() + used_, bytes.data(), count);
    bytes.remove_prefix(count);
    added(count);
  }
}

void ChunkConverter::finish() {
  if (used_ > 0) convertBuffered();
}

void ChunkConverter::convertBuffered() {
  const auto* in = reinterpret_cast<const unsigned char*>(in_.data());
  const std::size_t length = direction_ == Direction::Encode ? codec::encodeInto(in, used_, out_.data())
                                                             : codec::decodeInto(in, used_, out_.data());
  const std::string_view result(out_.data(), length);
  if (utf8Output_) {
    output_.write(code_page::toUtf8(result));
  } else {
    output_.write(result);
  }
  used_ = 0;
}

}  // namespace cli
