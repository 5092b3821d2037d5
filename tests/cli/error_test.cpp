// Usage errors exit with 1, input and output errors with 2, each with one message that
// names the file and the reason; a failed or interrupted conversion leaves an existing
// output file as it was and no temporary file behind.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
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
        UsageCase{"TwoFiles", {"encode", "a", "b"}, "unexpected operand 'b' (only one FILE)"},
        UsageCase{"TwoFilesWithoutCommand", {"a", "b"}, "unexpected operand 'b' (only one FILE)"},
        UsageCase{"CommandAfterAFile", {"a", "decode"}, "unexpected operand 'decode' (only one FILE)"},
        UsageCase{"DecodeOptionWithEncode",
                  {"encode", "-d"},
                  "option -d/--decode contradicts the command 'encode'"},
        UsageCase{"UnknownLongOption", {"encode", "--wrap=76"}, "unknown option '--wrap'"},
        UsageCase{"UnknownShortOption", {"-w", "encode"}, "unknown option '-w'"},
        UsageCase{"UnknownInBundle", {"-tx", "encode"}, "unknown option '-x'"},
        UsageCase{"OutputWithoutName", {"encode", "-o"}, "option -o needs a file name"},
        UsageCase{"LongOutputWithoutName", {"encode", "--output"}, "option --output needs a file name"},
        UsageCase{"EmptyOutputName", {"encode", "--output="}, "option -o/--output needs a file name"},
        UsageCase{"OutputTwice", {"encode", "-o", "a", "-ob"}, "option -o/--output given twice"},
        UsageCase{"ValueForAFlag", {"encode", "--text=yes"}, "option --text takes no value"},
        UsageCase{"ValueForAShortenedFlag", {"--te=yes"}, "option --text takes no value"},
        UsageCase{"ShortenedOutputWithoutName", {"--out"}, "option --output needs a file name"},
        UsageCase{"LongerThanTheOption", {"--decoder"}, "unknown option '--decoder'"}),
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
  static Result runWithoutRootRights(const std::vector<std::string>& args) {
    if (::geteuid() != 0) return run(args);
    return runRedirected(args, {}, becomeNobody);
  }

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

// Failures that come late: the output file's size limit, reached while the result is
// written, with the result replacing OUT through its directory or to be copied into it (OUT
// with a second hard link). And permissions that decide before converting: the run ends at
// once, without waiting for its input, which here never ends.
struct FailureCase {
  std::string name;
  bool secondLink = false;     // OUT has another hard link, so the result would be copied in
  bool asNobody = false;       // run as nobody (needs root), in a directory set up by root
  mode_t dirMode = 0700;       // of the test directory
  mode_t outMode = 0644;       // of OUT, which root owns
  bool limitFileSize = false;  // ulimit -f 256 KiB, with SIGXFSZ at its default: ending the program
  bool newFile = false;        // OUT is a new name beside the existing file, not that file
  std::string reason;
};

void PrintTo(const FailureCase& tested, std::ostream* out) { *out << tested.name; }

class FailedRun : public IoError, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailedRun, LeavesOutAsItWasAndNothingBeside) {
  const FailureCase& tested = GetParam();
  if (tested.asNobody && ::geteuid() != 0)
    GTEST_SKIP() << "needs root to set up files that nobody runs against";
  if (tested.secondLink) {
    ASSERT_EQ(::link(precious().c_str(), dir_.file("link").c_str()), 0);
  }
  before_ = dir_.names();
  ASSERT_EQ(::chmod(dir_.path().c_str(), tested.dirMode), 0);
  ASSERT_EQ(::chmod(precious().c_str(), tested.outMode), 0);
  const auto prepare = [&tested] {
    if (tested.limitFileSize) {
      const rlimit limit{std::size_t{256} << 10, std::size_t{256} << 10};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (tested.asNobody) becomeNobody();
  };
  const std::string out = tested.newFile ? dir_.file("new") : precious();
  const std::vector<std::string> args = {"encode", "-o", out};
  Result result;
  if (tested.limitFileSize) {
    // From a pipe, so that no room is reserved up front: the limit is met halfway.
    result = run(args, readFile(dir_.file("in")), prepare);
  } else {
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const int err = ::memfd_create("err", MFD_CLOEXEC);
    ChildProcess child(args, pipeFds[0], 2, err, prepare);
    ::close(pipeFds[0]);
    const std::optional<Exit> exit = child.waitFor(std::chrono::seconds(20));
    ::close(pipeFds[1]);
    ASSERT_TRUE(exit.has_value()) << "the run waited for its input instead of refusing at once";
    result.exit = *exit;
    result.err = readFile("/proc/self/fd/" + std::to_string(err));
    ::close(err);
  }
  if (result.exit.status == kUnreachable) GTEST_SKIP() << "the program is out of reach of other users";
  expectFailure(result, "cannot write '" + out + "': " + tested.reason);
  if (tested.secondLink) {
    EXPECT_EQ(readFile(dir_.file("link")), "precious");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedRun,
    testing::Values(FailureCase{.name = "FileSizeLimit", .limitFileSize = true, .reason = "File too large"},
                    FailureCase{.name = "FileSizeLimitBeforeCopying",
                                .secondLink = true,
                                .limitFileSize = true,
                                .reason = "File too large"},
                    // Sticky like /tmp: only the owner of a file may replace it there, and this
                    // file is root's and not writable by others either.
                    FailureCase{.name = "OthersFileInStickyDirectory",
                                .asNobody = true,
                                .dirMode = 01777,
                                .reason = "Permission denied"},
                    FailureCase{.name = "ReadOnlyFileInWritableDirectory",
                                .asNobody = true,
                                .dirMode = 0777,
                                .reason = "Permission denied"},
                    FailureCase{.name = "ReadOnlyFileWithSecondLink",
                                .secondLink = true,
                                .asNobody = true,
                                .dirMode = 0777,
                                .reason = "Permission denied"},
                    FailureCase{.name = "ReadOnlyFileInReadOnlyDirectory",
                                .asNobody = true,
                                .dirMode = 0755,
                                .reason = "Permission denied"},
                    FailureCase{.name = "NewFileInReadOnlyDirectory",
                                .asNobody = true,
                                .dirMode = 0755,
                                .newFile = true,
                                .reason = "Permission denied"}),
    [](const auto& tested) { return tested.param.name; });

// Any signal that ends the program while the result is being written, whether it would
// replace OUT or be copied into it (OUT with a second hard link).
struct SignalCase {
  int signal;
  bool secondLink;
};

std::string signalCaseName(const testing::TestParamInfo<SignalCase>& info) {
  return std::string(sigabbrev_np(info.param.signal)) + (info.param.secondLink ? "_Copying" : "_Replacing");
}

class Interrupted : public testing::TestWithParam<SignalCase> {};

TEST_P(Interrupted, LeavesOutAsItWasAndNothingBeside) {
  TempDir dir;
  const std::string out = dir.file("out");
  writeFile(out, "precious");
  if (GetParam().secondLink) {
    ASSERT_EQ(::link(out.c_str(), dir.file("link").c_str()), 0);
  }
  const std::vector<std::string> before = dir.names();
  std::signal(SIGPIPE, SIG_IGN);
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  {
    ChildProcess child({"encode", "-o", out}, pipeFds[0], 2, 2, noCoreFile);
    ::close(pipeFds[0]);
    // A pipe holds far less than this, so once it is written the child has read and converted
    // most of it; the input stays open, so the child is still writing when the signal comes.
    const std::string part = randomBytes(std::size_t{1} << 20, 3);
    ASSERT_EQ(::write(pipeFds[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
    ::kill(child.pid(), GetParam().signal);
    const Exit exit = child.wait();
    EXPECT_EQ(exit.signal, GetParam().signal);
  }
  ::close(pipeFds[1]);
  EXPECT_EQ(dir.names(), before);
  EXPECT_EQ(readFile(out), "precious");
  if (GetParam().secondLink) {
    EXPECT_EQ(readFile(dir.file("link")), "precious");
  }
}

std::vector<SignalCase> signalCases() {
  std::vector<SignalCase> cases;
  for (const int signal :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGKILL}) {
    cases.push_back({signal, false});
    cases.push_back({signal, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::ValuesIn(signalCases()), signalCaseName);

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
