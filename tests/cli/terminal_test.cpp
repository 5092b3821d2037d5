// On a terminal: the progress bar appears for large inputs and nowhere else, fits the
// terminal's width and follows its changes, and leaves a clean line at the end and on
// Ctrl-C; encoded text ends with a line break there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "cli/progress.h"
#include "cli/unique_fd.h"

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

// Reads all that arrives until the writers have gone, and closes `reader`. A terminal
// reports EIO once the child, its last user, has gone.
std::string drain(int reader) {
  std::string received;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(reader, buffer, sizeof buffer)) > 0)
    received.append(buffer, static_cast<std::size_t>(got));
  ::close(reader);
  return received;
}

// Runs "encode FILE > /dev/null" with standard error on `channel`; returns what arrived.
std::string standardErrorOf(const std::string& input, Channel channel) {
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ChildProcess child({"encode", input}, 0, devNull, channel.writer);
  ::close(channel.writer);
  ::close(devNull);
  const std::string received = drain(channel.reader);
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

namespace cli_test {
namespace {

// A pseudo-terminal of the given width for the child's standard error or output, with an
// input file of the given size.
class OnATerminal : public testing::Test {
 protected:
  void SetUp() override {
    channel_ = openTerminal();
    if (channel_.writer < 0) GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
    setColumns(60);
  }
  void TearDown() override {
    if (channel_.reader >= 0) ::close(channel_.reader);
    if (channel_.writer >= 0) ::close(channel_.writer);
  }

  void setColumns(unsigned short columns) {
    const winsize size{.ws_row = 24, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
    ASSERT_EQ(::ioctl(channel_.reader, TIOCSWINSZ, &size), 0);
  }

  std::string largeInput(std::uint64_t size) {
    const std::string input = dir_.file("zeros");
    writeFile(input, "");
    std::filesystem::resize_file(input, size);
    return input;
  }

  // Reads what has arrived, until `enough` says so or the child has gone.
  template <typename Enough>
  std::string readUntil(std::string received, Enough enough) {
    char buffer[4096];
    while (!enough(received)) {
      const ssize_t got = ::read(channel_.reader, buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
  }

  std::string readToEnd() { return drain(std::exchange(channel_.reader, -1)); }

  void closeWriter() {
    ::close(channel_.writer);
    channel_.writer = -1;
  }

  Channel channel_;
  cli::UniqueFd devNull_{::open("/dev/null", O_WRONLY | O_CLOEXEC)};  // the converted text goes here
  TempDir dir_;
};

// The lines drawn, one per carriage return, without the erasing that ends each.
std::vector<std::string> drawnLines(const std::string& received) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while ((start = received.find('\r', start)) != std::string::npos) {
    std::size_t end = received.find('\r', start + 1);
    std::string line =
        received.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    if (line.ends_with("\x1b[K")) line.resize(line.size() - 3);
    if (!line.empty()) lines.push_back(line);
    start = start + 1;
  }
  return lines;
}

TEST_F(OnATerminal, BarFitsTheWidthAndFollowsItsChanges) {
  ChildProcess child({"encode", largeInput(std::uint64_t{1} << 30)}, 0, devNull_.get(), channel_.writer);
  closeWriter();
  std::string received =
      readUntil({}, [](const std::string& text) { return text.find("1%") != std::string::npos; });
  // The terminal gets narrower, and says so.
  setColumns(30);
  ::kill(child.pid(), SIGWINCH);
  received += readToEnd();
  EXPECT_EQ(child.wait().status, 0);
  const std::vector<std::string> lines = drawnLines(received);
  ASSERT_GE(lines.size(), 2u) << received;
  for (const auto& line : lines) EXPECT_LT(line.size(), 60u) << line;
  EXPECT_NE(lines.front().find(" MiB"), std::string::npos)
      << "a wide terminal shows the amounts: " << lines.front();
  EXPECT_LT(lines.back().size(), 30u) << lines.back();
  EXPECT_TRUE(lines.back().starts_with("encoding [")) << lines.back();
  EXPECT_TRUE(received.ends_with("\r\x1b[K")) << "the bar is not erased at the end";
}

TEST_F(OnATerminal, CtrlCLeavesACleanLine) {
  ChildProcess child({"encode", largeInput(std::uint64_t{4} << 30)}, 0, devNull_.get(), channel_.writer);
  closeWriter();
  std::string received =
      readUntil({}, [](const std::string& text) { return text.find("encoding [") != std::string::npos; });
  ::kill(child.pid(), SIGINT);
  received += readToEnd();
  EXPECT_EQ(child.wait().signal, SIGINT);
  EXPECT_TRUE(received.ends_with("\r\x1b[K")) << "the bar is left on the line";
}

// On a terminal encoded text ends with a line break; pipes and files get it without one
// (the conversion tests check their exact bytes).
TEST_F(OnATerminal, EncodedTextEndsWithALineBreak) {
  for (const auto& [args, expected] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"encode"}, "Zm9v\r\n"},  // the terminal shows "\n" as "\r\n"
           {{"encode", "-o", "-"}, "Zm9v\r\n"},
           {{"decode"}, "foo"}}) {
    const Channel terminal = openTerminal();
    ASSERT_GE(terminal.writer, 0);
    writeFile(dir_.file("in"), args.front() == "encode" ? "foo" : "Zm9v");
    const int in = ::open(dir_.file("in").c_str(), O_RDONLY | O_CLOEXEC);
    ChildProcess child(args, in, terminal.writer, 2);
    ::close(in);
    ::close(terminal.writer);
    EXPECT_EQ(drain(terminal.reader), expected) << args.front();
    EXPECT_EQ(child.wait().status, 0);
  }
}

}  // namespace
}  // namespace cli_test
