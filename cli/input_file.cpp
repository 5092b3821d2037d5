#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/io_error.h"
#include "cli/paths.h"

namespace cli {

InputFile::InputFile(std::string_view path) : name_(displayName(path, "standard input")) {
  if (path == kStandardStream) {
    fd_ = STDIN_FILENO;
  } else {
    owned_ = UniqueFd(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!owned_) throw IoError("cannot open", name_, errno);
    fd_ = owned_.get();
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw IoError("cannot read", name_, errno);
  // Said here, before any output exists, rather than by the first read.
  if (S_ISDIR(info.st_mode)) throw IoError("cannot read", name_, EISDIR);
  if (S_ISREG(info.st_mode)) {
    size_ = static_cast<std::uint64_t>(info.st_size);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
}

std::size_t InputFile::fill(std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size() && !ended_) {
    const ssize_t got = ::read(fd_, buffer.data() + filled, buffer.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw IoError("cannot read", name_, errno);
    }
    // A terminal may give more after an end of file; the input has ended all the same.
    if (got == 0) ended_ = true;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

}  // namespace cli
