/*
 * Turns the argument list into Options in one pass. An argument starting with '-' (other than "-"
 * alone) is a long or short option, and every other argument goes in order to an operand sink that
 * takes the command and then an optional FILE. A help or version option returns at once and drops
 * what came before it, while any other mistake throws UsageError. helpText() builds the usage
 * message.
 */
#include "cli/options.h"

#include <cstddef>

namespace cli {
namespace {

Direction directionNamed(std::string_view command) {
  if (command == "encode") return Direction::Encode;
  if (command == "decode") return Direction::Decode;
  throw UsageError("unknown command '" + std::string(command) + "' (expected encode or decode)");
}

// Reads the operands one at a time: the command first, then at most one FILE.
class OperandSink {
 public:
  explicit OperandSink(Options& options) : options_(options) {}

  void take(std::string_view operand) {
    // count_ counts every operand taken, so a third one, as in "encode a b", reaches the default
    // case and throws.
    switch (count_++) {
      case 0: options_.direction = directionNamed(operand); break;
      case 1: options_.input = operand; break;
      default: throw UsageError("unexpected operand '" + std::string(operand) + "' (only one FILE)");
    }
  }

  void finish() const {
    // Only the command is required; with a single operand the input stays standard input.
    if (count_ == 0) throw UsageError("missing command: encode or decode");
  }

 private:
  Options& options_;
  int count_ = 0;
};

}  // namespace

Options parseArguments(const std::vector<std::string_view>& args) {
  Options options;
  OperandSink operands(options);
  bool outputGiven = false;
  // Shared by the long and short forms, so "-o A --output=B" is refused just as a repeated "-o"
  // is.
  auto setOutput = [&](std::string_view value) {
    if (outputGiven) throw UsageError("option -o/--output given twice");
    if (value.empty()) throw UsageError("option -o/--output needs a file name");
    outputGiven = true;
    options.output = value;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Advances i past the value it returns, so the outer loop does not read it again as an
    // argument. For example, "-o --text" writes to a file named "--text".
    auto nextValue = [&](std::string_view option) {
      if (i + 1 >= args.size()) throw UsageError("option " + std::string(option) + " needs a file name");
      return args[++i];
    };

    if (arg == "--") {
      // Everything after "--" is an operand, even "-t" or "--help".
      for (++i; i < args.size(); ++i) operands.take(args[i]);
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {  // "-" alone is an operand too
      operands.take(arg);
      continue;
    }
    if (arg.starts_with("--")) {
      // For "--output=a=b" the name is "--output" and the value is "a=b". Without '=', find gives
      // npos and substr keeps the whole argument, so hasValue is false.
      const std::string_view name = arg.substr(0, arg.find('='));
      const bool hasValue = name.size() < arg.size();
      if (name == "--output") {
        setOutput(hasValue ? arg.substr(name.size() + 1) : nextValue(name));
        continue;
      }
      if (name != "--help" && name != "--version" && name != "--text")
        throw UsageError("unknown option '" + std::string(name) + "'");
      if (hasValue) throw UsageError("option " + std::string(name) + " takes no value");
      if (name == "--help") return Options{.action = Options::Action::ShowHelp};
      if (name == "--version") return Options{.action = Options::Action::ShowVersion};
      options.text = true;
      continue;
    }
    // Short options, which may be bundled ("-to OUT") and take a value in place ("-oOUT").
    for (std::size_t k = 1; k < arg.size(); ++k) {
      switch (arg[k]) {
        case 'h': return Options{.action = Options::Action::ShowHelp};
        case 'V': return Options{.action = Options::Action::ShowVersion};
        case 't': options.text = true; break;
        case 'o':
          // The rest of the bundle is the value, so "-toOUT" sets text and writes to "OUT". When
          // 'o' ends the argument, the next argument is taken instead, and setting k to the size
          // ends the bundle.
          setOutput(k + 1 < arg.size() ? arg.substr(k + 1) : nextValue("-o"));
          k = arg.size();
          break;
        default: throw UsageError("unknown option '-" + std::string(1, arg[k]) + "'");
      }
    }
  }
  operands.finish();
  return options;
}

std::string helpText(std::string_view program) {
  const std::string name(program);
  return "Usage: " + name +
         " encode [OPTION]... [FILE]\n"
         "   or: " +
         name +
         " decode [OPTION]... [FILE]\n"
         "Convert FILE, or standard input, to or from Base64 and write the result to\n"
         "standard output.\n"
         "\n"
         "  encode             write unpadded Base64 with no line breaks and no final newline\n"
         "  decode             read Base64, padded or not; whitespace is left out, and any\n"
         "                     other character outside the alphabet keeps its place in the\n"
         "                     groups of four\n"
         "\n"
         "  -o, --output=OUT   write to OUT instead; OUT is replaced only on success\n"
         "  -t, --text         the plain side is UTF-8 text, kept in the Windows-1252 code\n"
         "                     page as the b64ed window does (characters outside it become '?')\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "\n"
         "With no FILE, or when FILE is -, read standard input.\n"
         "Exit status: 0 on success, 1 on a usage error, 2 on an input or output error.\n";
}

}  // namespace cli
