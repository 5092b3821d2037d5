// Removes a temporary file when the program is stopped by Ctrl-C, kill or a closed terminal,
// so that an interrupted conversion leaves nothing behind.
#pragma once

#include <string>

namespace cli {

// While an instance lives, SIGINT, SIGTERM and SIGHUP first remove `path`, then end the
// program as the signal would have. One instance at a time.
class RemoveOnSignal {
 public:
  explicit RemoveOnSignal(const std::string& path);
  ~RemoveOnSignal();
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
  RemoveOnSignal(RemoveOnSignal&&) = delete;
  RemoveOnSignal& operator=(RemoveOnSignal&&) = delete;
};

}  // namespace cli
