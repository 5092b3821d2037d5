// How the program names the files it works on, in arguments and in messages.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// "-" names standard input or standard output.
inline constexpr std::string_view kStandardStream = "-";

// The name of a path in a message: quoted, or the stream's own name for "-".
inline std::string displayName(std::string_view path, std::string_view streamName) {
  if (path == kStandardStream) return std::string(streamName);
  std::string quoted;
  quoted.reserve(path.size() + 2);
  quoted.append(1, '\'').append(path).append(1, '\'');
  return quoted;
}

}  // namespace cli
