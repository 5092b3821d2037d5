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
  // Encoding, every buffer but the last holds whole groups. Decoding leaves out whitespace
  // before it groups, so a buffer may end inside a group: its characters are carried to the
  // start of the next buffer, and the result is the same wherever the input is cut. 48 KiB
  // in and 64 KiB out stay in the core's own caches between the read, the conversion and the
  // write, and match a pipe's usual capacity; larger buffers measured slower.
  static constexpr std::size_t kGroupsPerChunk = std::size_t{1} << 14;

  // Writes each converted buffer to `output`; with `utf8Output` the decoded bytes are
  // written as UTF-8 instead of as code page bytes. Tests pass a small `groupsPerChunk`.
  ChunkConverter(Direction direction, bool utf8Output, OutputFile& output,
                 std::size_t groupsPerChunk = kGroupsPerChunk);

  // The free part of the input buffer, to be filled in place.
  std::span<char> space();
  // `count` bytes were put at the start of space(); converts once the buffer is full.
  void added(std::size_t count);
  // Copies `bytes` in, converting each time the buffer fills.
  void append(std::string_view bytes);
  // Converts what is left, a final partial group included.
  void finish();

 private:
  // Converts the buffer; unless it ends the input, an unfinished group of decoding stays.
  void convertBuffered(bool endsInput);

  Direction direction_;
  bool utf8Output_;
  OutputFile& output_;
  std::vector<char> in_;
  std::vector<char> out_;
  std::size_t used_ = 0;
};

}  // namespace cli
