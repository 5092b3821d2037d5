// b64ed-cli: the window's Base64 conversion for files and pipes.
#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/input_file.h"
#include "cli/io_error.h"
#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/progress.h"
#include "cli/stream.h"

namespace {

constexpr std::string_view kProgram = "b64ed-cli";

enum ExitStatus : int { kSuccess = 0, kUsageError = 1, kIoError = 2 };

// Standard output is checked like any other output: "--help > /dev/full" must fail.
int print(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout) return kSuccess;
  std::cerr << kProgram << ": cannot write standard output\n";
  return kIoError;
}

int convert(const cli::Options& options) {
  cli::InputFile input(options.input);
  cli::OutputFile output(options.output);
  if (const auto bound = cli::resultSizeBound(options.direction, options.text, input.size()))
    output.reserve(*bound);
  std::size_t replaced = 0;
  {
    const bool encode = options.direction == cli::Direction::Encode;
    auto progress = cli::Progress::forInput(encode ? "encoding" : "decoding", input.size());
    replaced = cli::convertStream(input, output, progress, options.direction, options.text);
  }
  // A terminal shows the encoded text on a line of its own, so the prompt does not join it;
  // pipes and files get exactly the result.
  if (options.direction == cli::Direction::Encode && output.isTerminal() && output.written() > 0)
    output.write("\n");
  output.commit();
  if (replaced > 0) {
    std::cerr << kProgram << ": " << replaced << (replaced == 1 ? " character was" : " characters were")
              << " outside the Windows-1252 code page or not valid UTF-8, written as '?'\n";
  }
  return kSuccess;
}

}  // namespace

int main(int argc, char* argv[]) {
  // A closed pipe shows up as EPIPE from write(), which ends the program quietly; a file-size
  // limit (ulimit -f) as EFBIG, an output error like any other.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  cli::Options options;
  try {
    options = cli::parseArguments(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const cli::UsageError& error) {
    std::cerr << kProgram << ": " << error.what() << "\nTry '" << kProgram
              << " --help' for more information.\n";
    return kUsageError;
  }

  switch (options.action) {
    case cli::Options::Action::ShowHelp: return print(cli::helpText(kProgram));
    case cli::Options::Action::ShowVersion: return print(std::string(kProgram) + " " + B64ED_VERSION + "\n");
    case cli::Options::Action::Convert: break;
  }

  try {
    return convert(options);
  } catch (const cli::BrokenPipe&) {
    return kSuccess;
  } catch (const cli::IoError& error) {
    std::cerr << kProgram << ": " << error.what() << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << kProgram << ": out of memory\n";
  }
  return kIoError;
}
