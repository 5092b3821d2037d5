// Usage errors exit with 1, input and output errors with 2, each with one message that
// names the file and the reason; a failed or interrupted conversion leaves an existing
// output file as it was and no temporary file behind.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "test_data.h"

namespace cli_test {
namespace {

struct UsageCase {
  std::string name;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const UsageCase& tested, std::ostream* out) { *out << tested.name; }

class UsageError : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, ExitsWithOneAndOneMessage) {
  const Result result = run(GetParam().args, "foo");
  EXPECT_EQ(result.exit.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "b64ed-cli: " + GetParam().message + "\nTry 'b64ed-cli --help' for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageError,
    testing::Values(
        UsageCase{"NoCommand", {}, "missing command: encode or decode"},
        UsageCase{"OnlyOptions", {"--text", "-o", "x"}, "missing command: encode or decode"},
        UsageCase{"UnknownCommand", {"encrypt"}, "unknown command 'encrypt' (expected encode or decode)"},
        UsageCase{"TwoFiles", {"encode", "a", "b"}, "unexpected operand 'b' (only one FILE)"},
        UsageCase{"UnknownLongOption", {"encode", "--wrap=76"}, "unknown option '--wrap'"},
        UsageCase{"UnknownShortOption", {"-w", "encode"}, "unknown option '-w'"},
        UsageCase{"UnknownInBundle", {"-tx", "encode"}, "unknown option '-x'"},
        UsageCase{"OutputWithoutName", {"encode", "-o"}, "option -o needs a file name"},
        UsageCase{"LongOutputWithoutName", {"encode", "--output"}, "option --output needs a file name"},
        UsageCase{"EmptyOutputName", {"encode", "--output="}, "option -o/--output needs a file name"},
        UsageCase{"OutputTwice", {"encode", "-o", "a", "-ob"}, "option -o/--output given twice"},
        UsageCase{"ValueForAFlag", {"encode", "--text=yes"}, "option --text takes no value"}),
    [](const auto& tested) { return tested.param.name; });

// Everything a failing run must leave as it was: an existing output file and a directory
// with nothing new in it.
class IoError : public testing::Test {
 protected:
  void SetUp() override {
    writeFile(precious(), "precious");
    writeFile(dir_.file("in"), randomBytes(std::size_t{1} << 20, 1));
    before_ = dir_.names();
  }

  std::string precious() const { return dir_.file("out"); }

  void expectFailure(const Result& result, const std::string& message) {
    EXPECT_EQ(result.exit.status, 2);
    EXPECT_EQ(result.exit.signal, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "b64ed-cli: " + message + "\n");
    EXPECT_EQ(readFile(precious()), "precious");
    EXPECT_EQ(dir_.names(), before_);
  }

  // Root passes permission checks; run as root, the child gives up its rights first (and
  // the test directory lets others in), so that the checks apply to it as to anyone.
  Result runWithoutRootRights(const std::vector<std::string>& args) {
    if (::geteuid() != 0) return run(args);
    return runRedirected(args, {}, [] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
      if (::access(B64ED_CLI, X_OK) != 0) ::_exit(kUnreachable);
    });
  }
  // The exit status of a child that, without root's rights, cannot run the program at all.
  static constexpr int kUnreachable = 77;

  TempDir dir_;
  std::vector<std::string> before_;
};

TEST_F(IoError, InputNotFound) {
  const std::string missing = dir_.file("missing");
  expectFailure(run({"encode", missing, "-o", precious()}),
                "cannot open '" + missing + "': No such file or directory");
}

TEST_F(IoError, InputIsADirectory) {
  expectFailure(run({"decode", dir_.path(), "-o", precious()}),
                "cannot read '" + dir_.path() + "': Is a directory");
}

TEST_F(IoError, InputNotReadable) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.file("in").c_str(), 0200), 0);
  const Result result = runWithoutRootRights({"encode", dir_.file("in"), "-o", precious()});
  if (result.exit.status == kUnreachable) GTEST_SKIP() << "the program is out of reach of other users";
  expectFailure(result, "cannot open '" + dir_.file("in") + "': Permission denied");
}

TEST_F(IoError, OutputDirectoryMissing) {
  const std::string out = dir_.file("missing/out");
  expectFailure(run({"encode", dir_.file("in"), "-o", out}),
                "cannot write '" + out + "': No such file or directory");
}

TEST_F(IoError, OutputIsADirectory) {
  expectFailure(run({"encode", dir_.file("in"), "-o", dir_.path()}),
                "cannot write '" + dir_.path() + "': Is a directory");
}

TEST_F(IoError, OutputDirectoryNotWritable) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir_.file("in").c_str(), 0644), 0);
  const Result result = runWithoutRootRights({"encode", dir_.file("in"), "-o", precious()});
  if (result.exit.status == kUnreachable) GTEST_SKIP() << "the program is out of reach of other users";
  expectFailure(result, "cannot write '" + precious() + "': Permission denied");
}

TEST_F(IoError, OutputFileNotWritable) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir_.file("in").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(precious().c_str(), 0444), 0);
  const Result result = runWithoutRootRights({"encode", dir_.file("in"), "-o", precious()});
  if (result.exit.status == kUnreachable) GTEST_SKIP() << "the program is out of reach of other users";
  expectFailure(result, "cannot write '" + precious() + "': Permission denied");
}

TEST_F(IoError, DiskFullThroughOutputOption) {
  expectFailure(run({"encode", dir_.file("in"), "-o", "/dev/full"}),
                "cannot write '/dev/full': No space left on device");
}

TEST_F(IoError, DiskFullOnStandardOutput) {
  expectFailure(runRedirected({"decode", dir_.file("in")}, {.stdoutPath = "/dev/full"}),
                "cannot write standard output: No space left on device");
}

TEST_F(IoError, HelpOnAFullDisk) {
  const Result result = runRedirected({"--help"}, {.stdoutPath = "/dev/full"});
  EXPECT_EQ(result.exit.status, 2);
  EXPECT_EQ(result.err, "b64ed-cli: cannot write standard output\n");
}

// The temporary file already holds part of the result when the write fails.
TEST_F(IoError, OutputFailsHalfway) {
  const auto limitFileSize = [] {
    std::signal(SIGXFSZ, SIG_IGN);  // write() then fails with EFBIG instead
    const rlimit limit{std::size_t{256} << 10, std::size_t{256} << 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  expectFailure(runRedirected({"encode", dir_.file("in"), "-o", precious()}, {}, limitFileSize),
                "cannot write '" + precious() + "': File too large");
}

// Ctrl-C, kill or a closed terminal while the result is being written.
class Interrupted : public testing::TestWithParam<int> {};

TEST_P(Interrupted, RemovesTheTemporaryFile) {
  TempDir dir;
  const std::string out = dir.file("out");
  writeFile(out, "precious");
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  {
    // Standard input stays open and empty: the child waits with its temporary file open.
    ChildProcess child({"encode", "-o", out}, pipeFds[0], 2, 2);
    ::close(pipeFds[0]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dir.names().size() < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(dir.names().size(), 2u) << "no temporary file appeared";
    ::kill(child.pid(), GetParam());
    const Exit exit = child.wait();
    EXPECT_EQ(exit.signal, GetParam());
  }
  ::close(pipeFds[1]);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});
  EXPECT_EQ(readFile(out), "precious");
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& tested) { return std::string(sigabbrev_np(tested.param)); });

// "b64ed-cli encode big | head": the reader leaves early, and that is no error.
TEST(BrokenPipe, EndsQuietly) {
  TempDir dir;
  writeFile(dir.file("in"), randomBytes(std::size_t{8} << 20, 2));
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  int errFds[2];
  ASSERT_EQ(::pipe2(errFds, O_CLOEXEC), 0);
  ChildProcess child({"encode", dir.file("in")}, 0, pipeFds[1], errFds[1]);
  ::close(pipeFds[1]);
  ::close(errFds[1]);
  char head[100];
  EXPECT_GT(::read(pipeFds[0], head, sizeof head), 0);
  ::close(pipeFds[0]);
  const Exit exit = child.wait();
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.signal, 0);
  char err[256];
  EXPECT_EQ(::read(errFds[0], err, sizeof err), 0) << "something on standard error";
  ::close(errFds[0]);
}

}  // namespace
}  // namespace cli_test
