// The progress bar appears on a terminal for large inputs, and nowhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "child_process.h"
#include "cli/progress.h"

namespace cli_test {
namespace {

struct ProgressCase {
  std::string name;
  std::uint64_t size;
  bool terminal;
  bool barExpected;
};

void PrintTo(const ProgressCase& tested, std::ostream* out) { *out << tested.name; }

class ProgressBar : public testing::TestWithParam<ProgressCase> {};

// Runs "encode FILE > /dev/null" with standard error on a terminal or a pipe; returns what
// arrived on standard error.
std::string standardErrorOf(const std::string& input, bool terminal) {
  int master = -1;
  int slave = -1;
  if (terminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  } else {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    master = fds[0];
    slave = fds[1];
  }
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ChildProcess child({"encode", input}, 0, devNull, slave);
  ::close(slave);
  ::close(devNull);
  std::string received;
  char buffer[4096];
  ssize_t got = 0;
  // A terminal reports EIO once the child, its last user, has gone.
  while ((got = ::read(master, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(got));
  ::close(master);
  EXPECT_EQ(child.wait().status, 0);
  return received;
}

TEST_P(ProgressBar, ShowsOnlyOnATerminalForLargeInputs) {
  TempDir dir;
  const std::string input = dir.file("zeros");
  writeFile(input, "");
  std::filesystem::resize_file(input, GetParam().size);
  const std::string err = standardErrorOf(input, GetParam().terminal);
  if (!GetParam().barExpected) {
    EXPECT_EQ(err, "");
    return;
  }
  EXPECT_NE(err.find("\rencoding ["), std::string::npos) << err;
  EXPECT_NE(err.find("] 100%"), std::string::npos) << err;
  EXPECT_TRUE(err.ends_with("\r\x1b[K")) << "the bar is not erased at the end";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressBar,
    testing::Values(ProgressCase{"LargeOnTerminal", cli::Progress::kThreshold, true, true},
                    ProgressCase{"SmallOnTerminal", cli::Progress::kThreshold - 1, true, false},
                    ProgressCase{"LargeOnPipe", cli::Progress::kThreshold, false, false}),
    [](const auto& tested) { return tested.param.name; });

}  // namespace
}  // namespace cli_test
