// -o OUT: the result replaces OUT as a whole, keeps what users expect of the file, and
// leaves nothing else behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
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

// OUT keeps what "> OUT" keeps: owner, group, mode, hard links, and a symbolic link stays a
// link; also where it cannot be replaced through its directory. Nothing is left beside it.
struct IdentityCase {
  std::string name;
  bool asNobody = false;  // run as nobody (needs root); otherwise as the test runs
  uid_t owner = 0;        // of OUT, set by root
  gid_t group = 0;
  mode_t mode = 0644;            // of OUT
  mode_t dirMode = 0700;         // of the directory
  bool secondLink = false;       // OUT has another hard link
  const char* tmpdir = nullptr;  // TMPDIR of the child, when set
  std::string fileName = "out.txt";
};

void PrintTo(const IdentityCase& tested, std::ostream* out) { *out << tested.name; }

class KeepsIdentity : public testing::TestWithParam<IdentityCase> {};

TEST_P(KeepsIdentity, AsARedirectionWould) {
  const IdentityCase& tested = GetParam();
  const bool root = ::geteuid() == 0;
  if ((tested.asNobody || tested.owner != 0 || tested.group != 0) && !root)
    GTEST_SKIP() << "needs root to give files other owners and to run as nobody";
  TempDir dir;
  const std::string out = dir.file(tested.fileName);
  writeFile(out, "an older and longer content");
  if (root) {
    ASSERT_EQ(::chown(out.c_str(), tested.owner, tested.group), 0);
  }
  ASSERT_EQ(::chmod(out.c_str(), tested.mode), 0);
  if (tested.secondLink) {
    ASSERT_EQ(::link(out.c_str(), dir.file("link").c_str()), 0);
  }
  ASSERT_EQ(::chmod(dir.path().c_str(), tested.dirMode), 0);
  struct stat before {};
  ASSERT_EQ(::stat(out.c_str(), &before), 0);
  const std::vector<std::string> names = dir.names();

  const Result result = run({"-o", out}, "foobar", [&tested] {
    if (tested.tmpdir != nullptr) ::setenv("TMPDIR", tested.tmpdir, 1);
    if (tested.asNobody) becomeNobody();
  });
  if (result.exit.status == kUnreachable) GTEST_SKIP() << "the program is out of reach of other users";
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(out), "Zm9vYmFy");
  struct stat after {};
  ASSERT_EQ(::stat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_nlink, before.st_nlink);
  if (tested.secondLink) {
    EXPECT_EQ(readFile(dir.file("link")), "Zm9vYmFy");
  }
  EXPECT_EQ(dir.names(), names);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeepsIdentity,
    testing::Values(
        IdentityCase{.name = "OwnFile", .mode = 0640},
        IdentityCase{.name = "SecondHardLink", .secondLink = true},
        // Root replaces another user's file and gives it back to its owner.
        IdentityCase{
            .name = "RootReplacesAnotherUsersFile", .owner = kNobody, .group = kNoGroup, .mode = 0600},
        IdentityCase{.name = "SpecialModeBits", .owner = kNobody, .group = kNoGroup, .mode = 06754},
        // nobody may write these files but not give a new one their owner or group.
        IdentityCase{.name = "AnotherUsersWritableFile", .asNobody = true, .mode = 0666, .dirMode = 0777},
        IdentityCase{.name = "AGroupTheUserIsNotIn",
                     .asNobody = true,
                     .owner = kNobody,
                     .group = 0,
                     .mode = 0664,
                     .dirMode = 0777},
        IdentityCase{
            .name = "OthersWritableFileInStickyDirectory", .asNobody = true, .mode = 0666, .dirMode = 01777},
        // The new name is synced through the directory, which nobody may not read here.
        IdentityCase{.name = "OwnFileInADirectoryThatCannotBeRead",
                     .asNobody = true,
                     .owner = kNobody,
                     .group = kNoGroup,
                     .mode = 0644,
                     .dirMode = 0333},
        // A directory nobody may not write, holding a file nobody may write.
        IdentityCase{.name = "WritableFileInReadOnlyDirectory",
                     .asNobody = true,
                     .owner = kNobody,
                     .group = kNoGroup,
                     .dirMode = 0755},
        // The result waits in a file system of its own, and is copied through a buffer.
        IdentityCase{.name = "WritableFileInReadOnlyDirectoryResultInSharedMemory",
                     .asNobody = true,
                     .owner = kNobody,
                     .group = kNoGroup,
                     .dirMode = 0755,
                     .tmpdir = "/dev/shm"},
        // The temporary name is short: a name of NAME_MAX bytes can be replaced.
        IdentityCase{.name = "LongestName", .fileName = std::string(255, 'n')},
        IdentityCase{.name = "LongestNameOfNobody",
                     .asNobody = true,
                     .owner = kNobody,
                     .group = kNoGroup,
                     .dirMode = 0777,
                     .fileName = std::string(255, 'n')}),
    [](const auto& tested) { return tested.param.name; });

TEST_F(OutputOption, CreatesANewFileOfTheLongestName) {
  const std::string longest = dir_.file(std::string(255, 'n'));
  const Result result = run({"-o", longest}, "foobar");
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_EQ(readFile(longest), "Zm9vYmFy");
  EXPECT_EQ(dir_.names(), std::vector<std::string>{std::string(255, 'n')});
}

// "> OUT" follows a dangling link and creates the file it points to; so does -o. A relative
// link is read from its own directory, and a chain of links is followed to its end.
TEST_F(OutputOption, CreatesTheFileADanglingLinkPointsTo) {
  std::filesystem::create_directory(dir_.file("sub"));
  std::filesystem::create_symlink("target.txt", dir_.file("link"));
  std::filesystem::create_symlink("../link", dir_.file("sub/link"));
  for (const char* link : {"link", "sub/link"}) {
    std::filesystem::remove(dir_.file("target.txt"));
    const Result result = run({"encode", "-o", dir_.file(link)}, "f");
    ASSERT_EQ(result.exit.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.file(link)));
    EXPECT_EQ(readFile(dir_.file("target.txt")), "Zg") << link;
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"link", "sub", "target.txt"}));
  }
}

// An extended attribute, such as an access control list, stays with the file.
TEST_F(OutputOption, KeepsExtendedAttributes) {
  writeFile(out(), "old");
  if (::setxattr(out().c_str(), "user.origin", "kept", 4, 0) != 0)
    GTEST_SKIP() << "the file system takes no user attributes: " << std::strerror(errno);
  const Result result = run({"-o", out()}, "f");
  ASSERT_EQ(result.exit.status, 0) << result.err;
  EXPECT_EQ(readFile(out()), "Zg");
  std::array<char, 16> value{};
  EXPECT_EQ(::getxattr(out().c_str(), "user.origin", value.data(), value.size()), 4);
  EXPECT_EQ(std::string(value.data()), "kept");
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"out.txt"});
}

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
