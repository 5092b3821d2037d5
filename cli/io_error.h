// A failed read or write, carrying the file it concerns and the system's reason.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace cli {

class IoError : public std::runtime_error {
 public:
  // what(): "<action> <file>: <reason>", e.g. "cannot read 'in.txt': No such file or directory".
  IoError(std::string_view action, std::string_view file, int errorNumber)
      : std::runtime_error(std::string(action) + " " + std::string(file) + ": " +
                           std::generic_category().message(errorNumber)) {}
};

// The reader of standard output went away (e.g. "| head"): not an error, just the end.
class BrokenPipe : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "broken pipe"; }
};

}  // namespace cli
