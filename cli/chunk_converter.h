// Converts a stream a large buffer at a time, through buffers allocated once.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/output_file.h"

namespace cli {

class ChunkConverter {
 public:
  // Groups (3 bytes to encode, 4 characters to decode) converted per call of the codec.
  // Every buffer but the last holds whole groups, and decoding counts its groups from the
  // start of the input, so cutting the input here changes nothing in the result. 48 KiB in
  // and 64 KiB out stay in the core's own caches between the read, the conversion and the
  // write, and match a pipe's usual capacity; larger buffers measured slower.
  static constexpr std::size_t kGroupsPerChunk = std::size_t{1} << 14;

  // Writes each converted buffer to `output`; with `utf8Output` the decoded bytes are
  // written as UTF-8 instead of as code page bytes.
  ChunkConverter(Direction direction, bool utf8Output, OutputFile& output);

  // The free part of the input buffer, to be filled in place.
  std::span<char> space();
  // `count` bytes were put at the start of space(); converts once the buffer is full.
  void added(std::size_t count);
  // Copies `bytes` in, converting each time the buffer fills.
  void append(std::string_view bytes);
  // Converts what is left, a final partial group included.
  void finish();

 private:
  void convertBuffered();

  Direction direction_;
  bool utf8Output_;
  OutputFile& output_;
  std::vector<char> in_;
  std::vector<char> out_;
  std::size_t used_ = 0;
};

}  // namespace cli
