#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/io_error.h"
#include "cli/paths.h"

namespace cli {
namespace {

// The permissions a new file would get from open(..., 0666), under the current umask.
mode_t defaultMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string_view path) : name_(displayName(path, "standard output")) {
  if (path == kStandardStream) {
    fd_ = STDOUT_FILENO;
    return;
  }
  std::string target(path);
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) throw IoError("cannot write", name_, errno);
    createTemporaryBeside(std::move(target), defaultMode());
    return;
  }
  if (S_ISDIR(info.st_mode)) throw IoError("cannot write", name_, EISDIR);
  if (!S_ISREG(info.st_mode)) {
    // A device or a pipe (/dev/null, a FIFO) cannot be replaced; it is written in place.
    owned_ = UniqueFd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (!owned_) throw IoError("cannot write", name_, errno);
    fd_ = owned_.get();
    return;
  }
  // Replacing goes through the directory, but a file the user may not write stays as it is,
  // as it would with "> OUT".
  if (::access(target.c_str(), W_OK) != 0) throw IoError("cannot write", name_, errno);
  // Replace the file a symbolic link points to, not the link.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(target.c_str(), nullptr), &std::free);
  if (!real) throw IoError("cannot write", name_, errno);
  createTemporaryBeside(real.get(), info.st_mode & 07777);
}

void OutputFile::createTemporaryBeside(std::string target, mode_t mode) {
  const std::size_t nameStart = target.rfind('/') + 1;  // 0 when there is no '/'
  std::string temporary = target.substr(0, nameStart) + "." + target.substr(nameStart) + ".b64ed-XXXXXX";
  owned_ = UniqueFd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!owned_) throw IoError("cannot write", name_, errno);
  // mkostemp creates the file private to its owner; give it the mode the result should have.
  if (::fchmod(owned_.get(), mode) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw IoError("cannot write", name_, error);
  }
  fd_ = owned_.get();
  target_ = std::move(target);
  temporary_ = std::move(temporary);
  removeOnSignal_.emplace(temporary_);
}

OutputFile::~OutputFile() {
  if (temporary_.empty()) return;
  owned_.reset();
  ::unlink(temporary_.c_str());
}

void OutputFile::reserve(std::uint64_t bytes) {
#if defined(__linux__)
  if (temporary_.empty() || bytes == 0) return;
  // fallocate, unlike posix_fallocate, never falls back to writing zeros where the file
  // system cannot reserve; then the result is simply written as it comes.
  if (::fallocate(fd_, 0, 0, static_cast<off_t>(bytes)) == 0) {
    reserved_ = bytes;
  } else if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
    throw IoError("cannot write", name_, errno);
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
      throw IoError("cannot write", name_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    written_ += static_cast<std::uint64_t>(written);
  }
}

void OutputFile::commit() {
  if (temporary_.empty()) return;
  if (reserved_ > written_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0)
    throw IoError("cannot write", name_, errno);
  // Without fsync a crash soon after the rename could leave an empty file in its place.
  if (::fsync(fd_) != 0 || owned_.close() != 0) throw IoError("cannot write", name_, errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw IoError("cannot write", name_, errno);
  temporary_.clear();
  removeOnSignal_.reset();
}

}  // namespace cli
