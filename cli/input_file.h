// The file a conversion reads, or standard input, read in large complete blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/unique_fd.h"

namespace cli {

class InputFile {
 public:
  // Opens `path` ("-" is standard input). Throws IoError when it cannot be read.
  explicit InputFile(std::string_view path);

  // Reads until `buffer` is full or the input ends, whatever sizes the system hands out
  // (pipes and terminals deliver short reads). A count below buffer.size() means the end.
  std::size_t fill(std::span<char> buffer);

  // The size in bytes when the input is a regular file; nothing for pipes and terminals.
  [[nodiscard]] std::optional<std::uint64_t> size() const { return size_; }

 private:
  UniqueFd owned_;  // empty for standard input
  int fd_ = -1;
  bool ended_ = false;
  std::string name_;  // as messages show it
  std::optional<std::uint64_t> size_;
};

}  // namespace cli
