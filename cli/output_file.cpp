#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "cli/io_error.h"
#include "cli/paths.h"

namespace cli {
namespace {

// As many symbolic links as the kernel follows in one path.
constexpr int kMaxLinkHops = 40;

[[noreturn]] void fail(const std::string& name, int error) { throw IoError("cannot write", name, error); }

// The file "> OUT" would write: OUT with its symbolic links followed, also a dangling one
// (then the file is created where it points). `info` is empty when no such file exists.
struct Target {
  std::string path;
  std::optional<struct stat> info;
};

Target followLinks(std::string path, const std::string& name) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return {std::move(path), std::nullopt};
      fail(name, errno);
    }
    if (!S_ISLNK(info.st_mode)) return {std::move(path), info};
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) fail(name, errno);
    link.resize(static_cast<std::size_t>(length));
    // A relative link is read from the link's own directory.
    if (link.starts_with('/')) {
      path = std::move(link);
    } else {
      path.resize(path.rfind('/') + 1);  // npos + 1 is 0: no directory
      path += link;
    }
  }
  fail(name, ELOOP);
}

// Whether a file of this owner and group can be made by this user: root, or the owner
// giving it a group the owner belongs to.
bool mayGiveOwnership(const struct stat& info) {
  const uid_t user = ::geteuid();
  if (user == 0) return true;
  if (info.st_uid != user) return false;
  if (info.st_gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  const int got = ::getgroups(count, groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(got, 0), info.st_gid) != groups.end();
}

// Whether the file carries extended attributes a new file would not get, such as an access
// control list. Security labels are given to new files by the system and left out.
bool hasOwnAttributes(const std::string& path) {
  std::vector<char> names(4096);
  const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
  if (length < 0) return errno == ERANGE;  // more than fit: certainly some of its own
  for (std::string_view rest(names.data(), static_cast<std::size_t>(length)); !rest.empty();) {
    const std::string_view attribute(rest.data());
    if (!attribute.starts_with("security.")) return true;
    rest.remove_prefix(std::min(rest.size(), attribute.size() + 1));
  }
  return false;
}

// ".b64ed-" and six letters or digits: 13 bytes, which fit beside any name within NAME_MAX.
std::string shortTemporaryName(unsigned attempt) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> random{};
  if (::getrandom(random.data(), random.size(), GRND_NONBLOCK) != static_cast<ssize_t>(random.size())) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    auto mixed = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 20) ^
                 (std::uint64_t{attempt} << 40);
    for (auto& byte : random) byte = static_cast<unsigned char>(mixed >>= 7);
  }
  std::string name = ".b64ed-";
  for (const unsigned char byte : random) name += kDigits[byte % kDigits.size()];
  return name;
}

// Calls `use(name)` with fresh short names until it does not fail with EEXIST; returns the
// name it succeeded with, or an empty string with errno set.
template <typename Use>
std::string withShortName(Use use) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = shortTemporaryName(attempt);
    if (use(name.c_str()) == 0) return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

// A new file in `dirFd` that no name leads to: the kernel frees it when it is closed, however
// the program ends. -1 with errno set when the file system has no such files (EOPNOTSUPP,
// EISDIR or EINVAL) or the directory refuses a new file.
int openUnnamed(int dirFd, mode_t mode) { return ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); }

bool unnamedFilesRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Creates a file with a fresh short name in `dirFd`; `name` receives the name.
int openNamedTemporary(int dirFd, mode_t mode, std::string& name) {
  int fd = -1;
  name = withShortName([&](const char* candidate) {
    fd = ::openat(dirFd, candidate, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
    return fd < 0 ? -1 : 0;
  });
  return fd;
}

// Gives the unnamed file `fd` the name `name` in `dirFd`; fails with EEXIST if taken.
int linkUnnamed(int fd, int dirFd, const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), dirFd, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // Without /proc; allowed to privileged users, and on recent kernels to everyone.
  return ::linkat(fd, "", dirFd, name, AT_EMPTY_PATH);
}

// Makes the names in `dirFd` durable, so that a crash right after a rename cannot bring the
// old file back. A directory the user cannot read, or a file system that cannot sync
// directories, keeps the rename as the kernel has it; any other failure is an error.
int syncDirectory(int dirFd) {
  const UniqueFd readable(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable || ::fsync(readable.get()) == 0) return 0;
  return errno == EINVAL || errno == EROFS ? 0 : errno;
}

// A file with no name for a result that is copied elsewhere once complete: in `dirFd`, or
// failing that in the directory for temporary files.
UniqueFd openScratch(int dirFd) {
  UniqueFd scratch(openUnnamed(dirFd, 0600));
  if (scratch) return scratch;
  const char* tmp = std::getenv("TMPDIR");
  const UniqueFd tmpDir(
      ::open(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!tmpDir) return scratch;
  scratch = UniqueFd(openUnnamed(tmpDir.get(), 0600));
  if (scratch || !unnamedFilesRefused(errno)) return scratch;
  // A named file, removed at once: it is out of sight before anything is written to it.
  const SignalsDeferred deferred;
  std::string name;
  scratch = UniqueFd(openNamedTemporary(tmpDir.get(), 0600, name));
  if (scratch) ::unlinkat(tmpDir.get(), name.c_str(), 0);
  return scratch;
}

// Copies `size` bytes from the start of `from` to the start of `to`; returns 0 or errno.
int copyFile(int from, int to, std::uint64_t size) {
  loff_t done = 0;
  const auto left = [&] { return static_cast<std::size_t>(size - static_cast<std::uint64_t>(done)); };
  // Within the kernel, sharing blocks where the file system can.
  while (left() > 0) {
    loff_t out = done;
    const ssize_t copied = ::copy_file_range(from, &done, to, &out, left(), 0);
    if (copied > 0 || (copied < 0 && errno == EINTR)) continue;
    if (copied == 0) return EIO;  // the result ended early: it was cut short under us
    if (done > 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
      return errno;
    break;  // these two files cannot be copied so
  }
  std::vector<char> buffer(std::size_t{1} << 16);
  while (left() > 0) {
    const ssize_t got = ::pread(from, buffer.data(), std::min(buffer.size(), left()), done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0 ? EIO : errno;
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote =
          ::pwrite(to, buffer.data() + put, static_cast<std::size_t>(got - put), done + put);
      if (wrote < 0 && errno != EINTR) return errno;
      put += std::max<ssize_t>(wrote, 0);
    }
    done += got;
  }
  return 0;
}

}  // namespace

OutputFile::OutputFile(std::string_view path) : name_(displayName(path, "standard output")) {
  if (path == kStandardStream) {
    fd_ = STDOUT_FILENO;
    return;
  }
  const Target target = followLinks(std::string(path), name_);
  if (target.info && S_ISDIR(target.info->st_mode)) fail(name_, EISDIR);
  if (target.info && !S_ISREG(target.info->st_mode)) {
    // A device or a pipe (/dev/null, a FIFO) cannot be replaced; it is written in place.
    owned_ = UniqueFd(::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!owned_) fail(name_, errno);
    fd_ = owned_.get();
    return;
  }
  const std::size_t nameStart = target.path.rfind('/') + 1;  // 0 when there is no '/'
  fileName_ = target.path.substr(nameStart);
  if (fileName_.empty()) fail(name_, EISDIR);  // "OUT/" names a directory
  dir_ = UniqueFd(::open(nameStart == 0 ? "." : target.path.substr(0, nameStart).c_str(),
                         O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir_) fail(name_, errno);
  if (!target.info) {
    if (const int error = openResult(0666)) fail(name_, error);  // the mode open() gives, under the umask
    return;
  }
  exists_ = true;
  const struct stat& info = *target.info;
  // A file the user may not write stays as it is, as it would with "> OUT".
  if (::faccessat(dir_.get(), fileName_.c_str(), W_OK, AT_EACCESS) != 0) fail(name_, errno);
  // Another file under the name would have another owner, lose the other hard links or the
  // access control list; then the result is copied into this one instead.
  if (info.st_nlink == 1 && mayGiveOwnership(info) && !hasOwnAttributes(target.path)) {
    const int error = openResult(0600);
    if (error == 0) {
      try {
        keepOwnerAndMode(info);
      } catch (const IoError&) {
        discardTemporary();  // no destructor runs for a constructor that throws
        throw;
      }
      return;
    }
    // A directory the user may not write: the file itself may still be written.
    if (error != EACCES && error != EPERM) fail(name_, error);
  }
  prepareCopy();
}

int OutputFile::openResult(mode_t mode) {
  way_ = Way::Replace;
  owned_ = UniqueFd(openUnnamed(dir_.get(), mode));
  // Naming the file at the end goes through /proc, or without it needs root's rights (on
  // older kernels); known now rather than after converting.
  if (owned_ && ::access("/proc/self/fd", F_OK) != 0 && ::geteuid() != 0) {
    owned_.reset();
    errno = EOPNOTSUPP;
  }
  if (!owned_ && unnamedFilesRefused(errno)) {
    // A file system without unnamed files: a named one, removed again by any signal that
    // ends the program (only SIGKILL or a crash of the machine can leave it behind).
    const SignalsDeferred deferred;
    owned_ = UniqueFd(openNamedTemporary(dir_.get(), mode, temporaryName_));
    if (owned_) removeOnSignal_.emplace(dir_.get(), temporaryName_);
  }
  if (!owned_) return errno;
  fd_ = owned_.get();
  return 0;
}

void OutputFile::keepOwnerAndMode(const struct stat& info) {
  struct stat created {};
  if (::fstat(fd_, &created) != 0) fail(name_, errno);
  if ((created.st_uid != info.st_uid || created.st_gid != info.st_gid) &&
      ::fchown(fd_, info.st_uid, info.st_gid) != 0)
    fail(name_, errno);
  // The mode last: a change of owner clears the set-user-ID and set-group-ID bits.
  if (::fchmod(fd_, info.st_mode & 07777) != 0) fail(name_, errno);
}

void OutputFile::prepareCopy() {
  way_ = Way::CopyInto;
  // Opened now, so that a file that cannot be written is refused before converting.
  target_ = UniqueFd(::openat(dir_.get(), fileName_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (!target_) fail(name_, errno);
  owned_ = openScratch(dir_.get());
  if (!owned_) throw IoError("cannot create a temporary file for", name_, errno);
  fd_ = owned_.get();
}

OutputFile::~OutputFile() { discardTemporary(); }

void OutputFile::discardTemporary() {
  if (temporaryName_.empty()) return;
  owned_.reset();
  ::unlinkat(dir_.get(), temporaryName_.c_str(), 0);
  temporaryName_.clear();
}

void OutputFile::reserve(std::uint64_t bytes) {
#if defined(__linux__)
  if (way_ == Way::InPlace || bytes == 0) return;
  // fallocate, unlike posix_fallocate, never falls back to writing zeros where the file
  // system cannot reserve; then the result is simply written as it comes.
  if (::fallocate(fd_, 0, 0, static_cast<off_t>(bytes)) == 0) {
    reserved_ = bytes;
  } else if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
    fail(name_, errno);
  }
#else
  (void)bytes;
#endif
}

void OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) throw BrokenPipe();
      fail(name_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    written_ += static_cast<std::uint64_t>(written);
  }
}

bool OutputFile::isTerminal() const { return way_ == Way::InPlace && ::isatty(fd_) == 1; }

void OutputFile::commit() {
  if (way_ == Way::InPlace) return;
  if (reserved_ > written_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) fail(name_, errno);
  if (way_ == Way::Replace) {
    nameResult();
  } else {
    copyResult();
  }
}

void OutputFile::nameResult() {
  // Without fsync a crash soon after the rename could leave an empty file in its place.
  if (::fsync(fd_) != 0) fail(name_, errno);
  const int dir = dir_.get();
  if (!temporaryName_.empty()) {
    if (owned_.close() != 0) fail(name_, errno);
    if (::renameat(dir, temporaryName_.c_str(), dir, fileName_.c_str()) != 0) fail(name_, errno);
    temporaryName_.clear();
    removeOnSignal_.reset();
    if (const int error = syncDirectory(dir)) fail(name_, error);
    return;
  }
  // No signal may end the program while the result has its temporary name.
  const SignalsDeferred deferred;
  // A new file takes its name directly, so that it never has another one.
  if (!exists_ && linkUnnamed(fd_, dir, fileName_.c_str()) == 0) {
    if (owned_.close() != 0) fail(name_, errno);
    if (const int error = syncDirectory(dir)) fail(name_, error);
    return;
  }
  if (!exists_ && errno != EEXIST) fail(name_, errno);
  const std::string shortName = withShortName([&](const char* name) { return linkUnnamed(fd_, dir, name); });
  if (shortName.empty()) fail(name_, errno);
  if (::renameat(dir, shortName.c_str(), dir, fileName_.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(dir, shortName.c_str(), 0);
    fail(name_, error);
  }
  if (owned_.close() != 0) fail(name_, errno);
  if (const int error = syncDirectory(dir)) fail(name_, error);
}

void OutputFile::copyResult() {
  const int target = target_.get();
  // Once the copy begins, OUT holds a mix until it ends; it is done whole.
  const SignalsDeferred deferred;
  // Room for the whole result first: a full disk then leaves OUT as it was.
  if (written_ > 0 && ::fallocate(target, 0, 0, static_cast<off_t>(written_)) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
    fail(name_, errno);
  if (const int error = copyFile(fd_, target, written_)) fail(name_, error);
  if (::ftruncate(target, static_cast<off_t>(written_)) != 0 || ::fsync(target) != 0 || target_.close() != 0)
    fail(name_, errno);
}

}  // namespace cli
