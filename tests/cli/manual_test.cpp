// --help and the manual page describe the same options in the same words: both are made from
// the program's table of options. The manual page is written by hand around that list.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "cli/options.h"

namespace cli_test {
namespace {

TEST(Manual, ListsTheOptionsOfTheTable) {
  const std::string manual = readFile(B64ED_CLI_MANUAL);
  const std::size_t start = manual.find(".SH OPTIONS\n");
  ASSERT_NE(start, std::string::npos) << "no OPTIONS section in " << B64ED_CLI_MANUAL;
  const std::size_t end = manual.find("\n.SH ", start);
  const std::string section = manual.substr(start, end == std::string::npos ? end : end + 1 - start);
  EXPECT_EQ(section, cli::manualOptions())
      << "replace the OPTIONS section of " << B64ED_CLI_MANUAL << " with:\n"
      << cli::manualOptions();
}

TEST(Manual, HelpShowsEveryOptionOfTheManual) {
  const std::string help = cli::helpText("b64ed-cli");
  for (const char* option : {"-d, --decode", "-o, --output=OUT", "-t, --text", "-h, --help", "-V, --version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace cli_test
