// A one-line progress bar on standard error for long conversions.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/signal_cleanup.h"

namespace cli {

class Progress {
 public:
  // Inputs at least this large take long enough to be worth a bar.
  static constexpr std::uint64_t kThreshold = std::uint64_t{64} << 20;

  // A bar that draws only when standard error is a terminal and the input is a regular
  // file of kThreshold bytes or more; otherwise it stays silent, so pipes and logs get
  // nothing extra.
  static Progress forInput(std::string_view label, std::optional<std::uint64_t> inputSize);

  // Erases the bar, leaving the line as it was.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  Progress(Progress&&) = delete;
  Progress& operator=(Progress&&) = delete;

  // `bytes` more of the input have been read; redraws when the percentage or the width of
  // the terminal changes.
  void advance(std::uint64_t bytes);

 private:
  Progress(std::string_view label, std::uint64_t total, bool visible);
  [[nodiscard]] std::string line() const;

  std::string label_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  int shownPercent_ = -1;
  std::size_t columns_ = 80;
  bool visible_;
  std::optional<EraseLineOnSignal> eraseOnSignal_;
  struct sigaction previousResize_ {};
};

}  // namespace cli
