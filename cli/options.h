// What the command line asks for, and the texts that describe it (--help and the manual's
// list of options), made from one table of options.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/paths.h"

namespace cli {

enum class Direction { Encode, Decode };

struct Options {
  enum class Action { Convert, ShowHelp, ShowVersion };
  Action action = Action::Convert;
  Direction direction = Direction::Encode;
  bool text = false;  // UTF-8 on the plain side instead of raw bytes
  std::string input{kStandardStream};
  std::string output{kStandardStream};
};

// A command line that cannot be carried out; what() says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "b64ed-cli [encode|decode] [OPTION]... [FILE]": without a command, or with -d, as base64
// users type it. Options and operands may come in any order; a long option may be shortened
// to any prefix that names only it; "--" ends the options.
Options parseArguments(const std::vector<std::string_view>& args);

std::string helpText(std::string_view program);

// The OPTIONS section of the manual page, in roff: the options of helpText(), described by
// the same words.
std::string manualOptions();

}  // namespace cli
