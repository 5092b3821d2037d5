// Where a conversion writes: standard output, a device or pipe named by -o, or a regular
// file that is replaced only once the whole result is on disk.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/remove_on_signal.h"
#include "cli/unique_fd.h"

namespace cli {

class OutputFile {
 public:
  // "-" is standard output. A regular file (or a name that does not exist yet) is written
  // through a temporary file beside it, so a failure never truncates or destroys it.
  // Throws IoError when the output cannot be created.
  explicit OutputFile(std::string_view path);
  // Removes the temporary file unless commit() succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;

  // Sets aside room for a result of at most `bytes` bytes when writing a new file, so the
  // file system allocates it at once instead of write by write (and a full disk shows at the
  // start). commit() gives back what the result did not use. Throws IoError on a full disk.
  void reserve(std::uint64_t bytes);

  // Writes all of `bytes`. Throws IoError, or BrokenPipe when the reader has gone.
  void write(std::string_view bytes);

  // Makes the result durable and puts it in place of the named file.
  void commit();

 private:
  void createTemporaryBeside(std::string target, mode_t mode);

  UniqueFd owned_;  // empty for standard output
  int fd_ = -1;
  std::string name_;  // as messages show it
  std::string target_;
  std::string temporary_;  // empty when writing in place
  std::uint64_t written_ = 0;
  std::uint64_t reserved_ = 0;
  std::optional<RemoveOnSignal> removeOnSignal_;
};

}  // namespace cli
