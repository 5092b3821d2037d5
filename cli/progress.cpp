#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace cli {
namespace {

// The bar grows with the terminal up to this many cells, and is left out below the least.
constexpr std::size_t kMostCells = 50;
constexpr std::size_t kLeastCells = 5;

void writeToTerminal(std::string_view text) {
  // A failed write to the terminal must not stop the conversion; it is dropped.
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Set by SIGWINCH, which the terminal sends when its size changes; read at the next redraw.
volatile std::sig_atomic_t& resized() {
  static volatile std::sig_atomic_t flag = 0;
  return flag;
}

extern "C" void noteResize(int /*signal*/) { resized() = 1; }

std::size_t terminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

}  // namespace

Progress Progress::forInput(std::string_view label, std::optional<std::uint64_t> inputSize) {
  const bool large = inputSize.has_value() && *inputSize >= kThreshold;
  return Progress(label, inputSize.value_or(0), large && ::isatty(STDERR_FILENO) == 1);
}

Progress::Progress(std::string_view label, std::uint64_t total, bool visible)
    : label_(label), total_(total), visible_(visible) {
  if (!visible_) return;
  // Ctrl-C, like the end, leaves a clean line for the shell's prompt.
  eraseOnSignal_.emplace();
  struct sigaction action {};
  action.sa_handler = noteResize;
  action.sa_flags = SA_RESTART;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGWINCH, &action, &previousResize_);
  columns_ = terminalColumns();
  advance(0);
}

Progress::~Progress() {
  if (!visible_) return;
  if (shownPercent_ >= 0) writeToTerminal("\r\x1b[K");
  ::sigaction(SIGWINCH, &previousResize_, nullptr);
}

void Progress::advance(std::uint64_t bytes) {
  if (!visible_) return;
  done_ = std::min(done_ + bytes, total_);
  const auto percent = static_cast<int>(done_ * 100 / total_);
  const bool resizedNow = resized() != 0;
  if (percent == shownPercent_ && !resizedNow) return;
  if (resizedNow) {
    resized() = 0;
    columns_ = terminalColumns();
  }
  shownPercent_ = percent;
  // Erasing first clears what a wider line left behind.
  std::string text = "\r";
  text += line();
  text += "\x1b[K";
  writeToTerminal(text);
}

std::string Progress::line() const {
  // The last column is left free: some terminals wrap a line that reaches it.
  const std::size_t room = columns_ > 1 ? columns_ - 1 : 0;
  // The amounts are left out first when the terminal is narrow, then the bar.
  const std::string shortTail = "] " + std::to_string(shownPercent_) + "%";
  std::string longTail = shortTail;
  longTail += "  ";
  longTail += std::to_string(done_ >> 20);
  longTail += " of ";
  longTail += std::to_string(total_ >> 20);
  longTail += " MiB";
  for (const std::string& tail : {longTail, shortTail}) {
    const std::size_t fixed = label_.size() + 2 + tail.size();
    if (fixed + kLeastCells > room) continue;
    const std::size_t cells = std::min(kMostCells, room - fixed);
    const std::size_t filled = static_cast<std::size_t>(shownPercent_) * cells / 100;
    std::string line = label_;
    line += " [";
    line.append(filled, '#').append(cells - filled, ' ');
    return line += tail;
  }
  return (label_ + shortTail.substr(1)).substr(0, room);
}

}  // namespace cli
