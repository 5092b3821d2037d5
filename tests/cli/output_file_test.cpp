// -o OUT: the result replaces OUT as a whole, keeps what users expect of the file, and
// leaves nothing else behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace cli_test {
namespace {

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class OutputOption : public testing::Test {
 protected:
  std::string out() const { return dir_.file("out.txt"); }
  TempDir dir_;
};

TEST_F(OutputOption, WritesANewFileWithTheUsualPermissions) {
  const Result result = run({"encode", "-o", out()}, "foobar");
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(readFile(out()), "Zm9vYmFy");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(modeOf(out()), 0666 & ~mask);
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"out.txt"});
}

TEST_F(OutputOption, ReplacesAnExistingFileAndKeepsItsPermissions) {
  writeFile(out(), "an older and longer content");
  ASSERT_EQ(::chmod(out().c_str(), 0640), 0);
  const Result result = run({"decode", "--output=" + out()}, "Zm9v");
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_EQ(readFile(out()), "foo");
  EXPECT_EQ(modeOf(out()), 0640u);
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"out.txt"});
}

TEST_F(OutputOption, ReplacesWhatASymbolicLinkPointsTo) {
  writeFile(out(), "old");
  std::filesystem::create_symlink("out.txt", dir_.file("link"));
  const Result result = run({"encode", "-o" + dir_.file("link")}, "f");
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("link")));
  EXPECT_EQ(readFile(out()), "Zg");
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"link", "out.txt"}));
}

TEST_F(OutputOption, MayNameItsOwnInput) {
  writeFile(out(), "foobar");
  const Result result = run({"encode", out(), "-o", out()});
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_EQ(readFile(out()), "Zm9vYmFy");
}

// Room is reserved from the input file's size; a result shorter than that must not keep the
// unused rest.
struct ReservedCase {
  std::vector<std::string> args;
  std::string input;
  std::string expected;
};

class ResultFromAFile : public OutputOption, public testing::WithParamInterface<ReservedCase> {};

TEST_P(ResultFromAFile, HasExactlyTheResultsBytes) {
  writeFile(dir_.file("in"), GetParam().input);
  std::vector<std::string> args = GetParam().args;
  args.insert(args.end(), {dir_.file("in"), "-o", out()});
  const Result result = run(args);
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_EQ(readFile(out()), GetParam().expected);
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"in", "out.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Table, ResultFromAFile,
                         testing::Values(ReservedCase{{"encode"}, "foobar!", "Zm9vYmFyIQ"},
                                         ReservedCase{{"decode"}, "Zm9v\r\nZm9v====", "foofoo"},
                                         ReservedCase{{"decode"}, "====", ""},
                                         ReservedCase{{"encode", "--text"}, "\u20AC\u20AC\u20AC", "gICA"},
                                         ReservedCase{{"decode", "--text"}, "gICA", "\u20AC\u20AC\u20AC"}));

TEST_F(OutputOption, DashIsStandardOutput) {
  const Result result = run({"encode", "-o", "-"}, "fo");
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_EQ(result.out, "Zm8");
}

TEST_F(OutputOption, WritesDevicesInPlace) {
  const Result result = run({"encode", "-o", "/dev/null"}, "foo");
  EXPECT_EQ(result.exit.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace cli_test
