// Where a conversion writes: standard output, a device or pipe named by -o, or a file that
// receives the result only once the whole result exists.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/signal_cleanup.h"
#include "cli/unique_fd.h"

namespace cli {

class OutputFile {
 public:
  // "-" is standard output; devices and pipes are written in place. A regular file, or a
  // name that does not exist yet, receives the result only at commit(): until then the
  // result grows in a file with no name (on Linux), so a failure or any end of the program
  // leaves OUT as it was and nothing beside it. A symbolic link, live or dangling, is
  // followed as "> OUT" follows it. An existing file keeps its owner, group, mode and hard
  // links: it is replaced through its directory when that changes none of them, and
  // otherwise the complete result is copied into the file itself. Throws IoError when the
  // output cannot be written, or the result could not be put in its place at the end.
  explicit OutputFile(std::string_view path);
  // Throws away an uncommitted result.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;

  // Sets aside room for a result of at most `bytes` bytes when writing a file, so the file
  // system allocates it at once instead of write by write (and a full disk shows at the
  // start). commit() gives back what the result did not use. Throws IoError on a full disk.
  void reserve(std::uint64_t bytes);

  // Writes all of `bytes`. Throws IoError, or BrokenPipe when the reader has gone.
  void write(std::string_view bytes);

  // Bytes written so far.
  [[nodiscard]] std::uint64_t written() const { return written_; }

  // Whether the output is a terminal, where people read it rather than programs.
  [[nodiscard]] bool isTerminal() const;

  // Makes the result durable and puts it in place of the named file.
  void commit();

 private:
  // How the result reaches a named file.
  enum class Way {
    InPlace,   // standard output, devices and pipes: written as it comes
    Replace,   // a new file given the name, through the directory
    CopyInto,  // copied into the existing file's own inode once complete
  };

  // Opens the file the result is written to before it takes the name; returns 0 or errno.
  int openResult(mode_t mode);
  void keepOwnerAndMode(const struct stat& info);
  // Removes a named temporary that was not committed.
  void discardTemporary();
  void prepareCopy();
  void nameResult();
  void copyResult();

  Way way_ = Way::InPlace;
  std::string name_;  // as messages show it
  UniqueFd dir_;      // the directory of the named file
  std::string fileName_;
  bool exists_ = false;
  UniqueFd owned_;   // the device, or the file the result is written to
  UniqueFd target_;  // CopyInto: the existing file, opened for writing before converting
  int fd_ = -1;
  std::string temporaryName_;  // a named temporary in dir_, where unnamed files are refused
  std::uint64_t written_ = 0;
  std::uint64_t reserved_ = 0;
  std::optional<RemoveOnSignal> removeOnSignal_;
};

}  // namespace cli
