#include "cli/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <optional>

namespace cli {
namespace {

enum class OptionId { Decode, Output, Text, Help, Version };

// One row per option. --help and the manual page are made from these rows.
struct OptionSpec {
  OptionId id;
  char shortName;
  std::string_view longName;
  std::string_view argument;  // empty for an option that takes no value
  std::string_view help;      // one sentence or more, wrapped where it is shown
};

constexpr std::array kOptions = {
    OptionSpec{OptionId::Decode, 'd', "decode", "", "decode, as the decode command does"},
    OptionSpec{OptionId::Output, 'o', "output", "OUT",
               "write to OUT instead; OUT receives the result only once it is complete, and keeps its "
               "owner, mode and links"},
    OptionSpec{OptionId::Text, 't', "text", "",
               "the plain side is UTF-8 text, kept in the Windows-1252 code page as the b64ed window "
               "does (characters outside it become '?')"},
    OptionSpec{OptionId::Help, 'h', "help", "", "show this help and exit"},
    OptionSpec{OptionId::Version, 'V', "version", "", "show the version and exit"},
};

// How options are placed, said under the options in both texts.
constexpr std::string_view kPlacement =
    "Options may come before or after the command and FILE; a long option may be shortened to any "
    "prefix that names only it, and -- ends the options.";

struct CommandSpec {
  std::string_view name;
  Direction direction;
  std::string_view help;
};

constexpr std::array kCommands = {
    CommandSpec{"encode", Direction::Encode,
                "write unpadded Base64 with no line breaks and no final newline (the default)"},
    CommandSpec{"decode", Direction::Decode,
                "read Base64, padded or not; whitespace is left out, and any other character outside "
                "the alphabet keeps its place in the groups of four"},
};

const OptionSpec& shortOption(char name) {
  for (const auto& option : kOptions) {
    if (option.shortName == name) return option;
  }
  throw UsageError("unknown option '-" + std::string(1, name) + "'");
}

// The option `name` names in full, or as a prefix of only one option's name.
const OptionSpec& longOption(std::string_view name) {
  std::vector<const OptionSpec*> matches;
  for (const auto& option : kOptions) {
    if (option.longName == name) return option;
    if (option.longName.starts_with(name)) matches.push_back(&option);
  }
  if (matches.empty()) throw UsageError("unknown option '--" + std::string(name) + "'");
  if (matches.size() > 1) {
    std::string candidates;
    for (const OptionSpec* option : matches)
      candidates += (candidates.empty() ? "--" : ", --") + std::string(option->longName);
    throw UsageError("option '--" + std::string(name) + "' is ambiguous (" + candidates + ")");
  }
  return *matches.front();
}

// Collects what the options and operands say, then checks that it fits together.
class Collector {
 public:
  void apply(const OptionSpec& option, std::string_view value) {
    switch (option.id) {
      case OptionId::Decode: decodeOption_ = true; break;
      case OptionId::Text: options_.text = true; break;
      case OptionId::Help: options_.action = Options::Action::ShowHelp; break;
      case OptionId::Version: options_.action = Options::Action::ShowVersion; break;
      case OptionId::Output:
        if (outputGiven_) throw UsageError("option -o/--output given twice");
        if (value.empty()) throw UsageError("option -o/--output needs a file name");
        outputGiven_ = true;
        options_.output = value;
        break;
    }
  }

  [[nodiscard]] bool finished() const { return options_.action != Options::Action::Convert; }

  // `commandAllowed`: the first operand before "--" may name a command.
  void operand(std::string_view operand, bool commandAllowed) {
    if (commandAllowed && operands_ == 0) {
      for (const auto& command : kCommands) {
        if (operand != command.name) continue;
        command_ = command.direction;
        commandName_ = command.name;
        return;
      }
    }
    if (++operands_ > 1)
      throw UsageError("unexpected operand '" + std::string(operand) + "' (only one FILE)");
    options_.input = operand;
  }

  Options result() {
    if (finished()) return Options{.action = options_.action};
    if (decodeOption_ && command_ == Direction::Encode)
      throw UsageError("option -d/--decode contradicts the command '" + std::string(commandName_) + "'");
    options_.direction = decodeOption_ ? Direction::Decode : command_.value_or(Direction::Encode);
    return options_;
  }

 private:
  Options options_;
  bool decodeOption_ = false;
  bool outputGiven_ = false;
  std::optional<Direction> command_;
  std::string_view commandName_;
  int operands_ = 0;
};

// Words of `text`, wrapped into lines of at most `width` characters after `indent`.
std::string wrapped(std::string_view text, std::size_t firstColumn, std::size_t indent, std::size_t width) {
  std::string out;
  std::size_t column = firstColumn;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (column > indent && column + 1 + word.size() > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out + "\n";
}

// Escapes text for roff: hyphens as minus signs, backslashes, and a control character at
// the start of a line.
std::string roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '-') {
      out += "\\-";
    } else if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  if (out.starts_with('.') || out.starts_with('\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

Options parseArguments(const std::vector<std::string_view>& args) {
  Collector collector;
  for (std::size_t i = 0; i < args.size() && !collector.finished(); ++i) {
    const std::string_view arg = args[i];
    auto valueOf = [&](std::string_view shownName) {
      if (i + 1 >= args.size()) throw UsageError("option " + std::string(shownName) + " needs a file name");
      return args[++i];
    };
    if (arg == "--") {
      for (++i; i < args.size(); ++i) collector.operand(args[i], false);
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {  // "-" alone is an operand too
      collector.operand(arg, true);
      continue;
    }
    if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      const OptionSpec& option =
          longOption(arg.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2));
      const std::string fullName = "--" + std::string(option.longName);
      if (option.argument.empty()) {
        if (equals != std::string_view::npos) throw UsageError("option " + fullName + " takes no value");
        collector.apply(option, {});
      } else {
        collector.apply(option,
                        equals != std::string_view::npos ? arg.substr(equals + 1) : valueOf(fullName));
      }
      continue;
    }
    // Short options, which may be bundled ("-to OUT") and take a value in place ("-oOUT").
    for (std::size_t k = 1; k < arg.size() && !collector.finished(); ++k) {
      const OptionSpec& option = shortOption(arg[k]);
      if (option.argument.empty()) {
        collector.apply(option, {});
        continue;
      }
      collector.apply(option, k + 1 < arg.size() ? arg.substr(k + 1) : valueOf(std::string{'-', arg[k]}));
      break;
    }
  }
  return collector.result();
}

std::string helpText(std::string_view program) {
  constexpr std::size_t kColumn = 21;
  constexpr std::size_t kWidth = 79;
  const std::string name(program);
  std::string text = "Usage: " + name + " [OPTION]... [FILE]\n   or: " + name +
                     " encode|decode [OPTION]... [FILE]\n"
                     "Convert FILE, or standard input, to or from Base64 and write the result to\n"
                     "standard output. Without -d or a command, encode.\n\n";
  for (const auto& command : kCommands) {
    const std::string head = "  " + std::string(command.name);
    text += head + std::string(kColumn - head.size(), ' ') + wrapped(command.help, kColumn, kColumn, kWidth);
  }
  text += '\n';
  for (const auto& option : kOptions) {
    std::string head = "  -" + std::string(1, option.shortName) + ", --" + std::string(option.longName);
    if (!option.argument.empty()) head += "=" + std::string(option.argument);
    head.resize(std::max(head.size() + 1, kColumn), ' ');
    text += head + wrapped(option.help, head.size(), kColumn, kWidth);
  }
  return text + "\n" + wrapped(kPlacement, 0, 0, kWidth) +
         "With no FILE, or when FILE is -, read standard input. A file named encode or\n"
         "decode is given as ./encode or after --.\n"
         "Exit status: 0 on success, 1 on a usage error, 2 on an input or output error.\n";
}

std::string manualOptions() {
  std::string text = ".SH OPTIONS\n";
  for (const auto& option : kOptions) {
    const std::string shortName = "\\-" + std::string(1, option.shortName);
    const std::string longName = "\\-\\-" + roff(option.longName);
    text += option.argument.empty() ? ".TP\n.BR " : ".TP\n.BI ";
    text += shortName;
    if (option.argument.empty()) {
      text += R"( ", " )";
      text += longName;
    } else {
      // -o OUT, --output=OUT: the argument in italics, the separator in roman.
      const std::string argument = roff(option.argument);
      text += R"( " )";
      text += argument;
      text += R"(" "\fR, \fP)";
      text += longName;
      text += R"(=" )";
      text += argument;
    }
    text += '\n';
    std::string help = roff(option.help);
    help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
    text += help + ".\n";
  }
  return text + ".PP\n" + roff(kPlacement) + "\n";
}

}  // namespace cli
