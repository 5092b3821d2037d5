#include "cli/progress.h"

#include <unistd.h>

#include <algorithm>

namespace cli {
namespace {

constexpr int kBarWidth = 30;

void writeToTerminal(std::string_view text) {
  // A failed write to the terminal must not stop the conversion; it is dropped.
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

Progress Progress::forInput(std::string_view label, std::optional<std::uint64_t> inputSize) {
  const bool large = inputSize.has_value() && *inputSize >= kThreshold;
  return Progress(label, inputSize.value_or(0), large && ::isatty(STDERR_FILENO) == 1);
}

Progress::Progress(std::string_view label, std::uint64_t total, bool visible)
    : label_(label), total_(total), visible_(visible) {
  advance(0);
}

Progress::~Progress() {
  if (visible_ && shownPercent_ >= 0) writeToTerminal("\r\x1b[K");
}

void Progress::advance(std::uint64_t bytes) {
  if (!visible_) return;
  done_ = std::min(done_ + bytes, total_);
  const auto percent = static_cast<int>(done_ * 100 / total_);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  draw();
}

void Progress::draw() const {
  const int filled = shownPercent_ * kBarWidth / 100;
  std::string line = "\r" + label_ + " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
  line += "] " + std::to_string(shownPercent_) + "%  " + std::to_string(done_ >> 20) + " of " +
          std::to_string(total_ >> 20) + " MiB";
  writeToTerminal(line);
}

}  // namespace cli
