// The progress bar appears on a terminal for large inputs, and nowhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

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

// The two ends of what the child's standard error is: a pseudo-terminal or a pipe.
struct Channel {
  int reader = -1;
  int writer = -1;
};

Channel openTerminal() {
  Channel channel;
  channel.reader = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (channel.reader < 0 || ::grantpt(channel.reader) != 0 || ::unlockpt(channel.reader) != 0) return channel;
  channel.writer = ::open(::ptsname(channel.reader), O_RDWR | O_NOCTTY | O_CLOEXEC);
  return channel;
}

Channel openPipe() {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  return {fds[0], fds[1]};
}

// Runs "encode FILE > /dev/null" with standard error on `channel`; returns what arrived.
std::string standardErrorOf(const std::string& input, Channel channel) {
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ChildProcess child({"encode", input}, 0, devNull, channel.writer);
  ::close(channel.writer);
  ::close(devNull);
  std::string received;
  char buffer[4096];
  ssize_t got = 0;
  // A terminal reports EIO once the child, its last user, has gone.
  while ((got = ::read(channel.reader, buffer, sizeof buffer)) > 0)
    received.append(buffer, static_cast<std::size_t>(got));
  ::close(channel.reader);
  EXPECT_EQ(child.wait().status, 0);
  return received;
}

TEST_P(ProgressBar, ShowsOnlyOnATerminalForLargeInputs) {
  const Channel channel = GetParam().terminal ? openTerminal() : openPipe();
  if (channel.writer < 0) {
    if (channel.reader >= 0) ::close(channel.reader);
    GTEST_SKIP() << "no pseudo-terminal or pipe available: " << std::strerror(errno);
  }
  TempDir dir;
  const std::string input = dir.file("zeros");
  writeFile(input, "");
  std::filesystem::resize_file(input, GetParam().size);
  const std::string err = standardErrorOf(input, channel);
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
