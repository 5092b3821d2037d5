#include "cli/remove_on_signal.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstring>

namespace cli {
namespace {

constexpr std::array kSignals = {SIGINT, SIGTERM, SIGHUP};

// A signal handler receives no context, so the path it removes has to live in static
// storage; it is written only while no removal is armed.
std::array<char, PATH_MAX> pathToRemove{};
volatile std::sig_atomic_t armed = 0;

extern "C" void removeAndReraise(int signal) {
  if (armed != 0) ::unlink(pathToRemove.data());
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

RemoveOnSignal::RemoveOnSignal(const std::string& path) {
  armed = 0;
  const std::size_t length = std::min(path.size(), pathToRemove.size() - 1);
  std::memcpy(pathToRemove.data(), path.data(), length);
  pathToRemove[length] = '\0';
  armed = 1;
  for (const int signal : kSignals) {
    // A signal the caller chose to ignore (nohup, background jobs) stays ignored.
    if (std::signal(signal, removeAndReraise) == SIG_IGN) std::signal(signal, SIG_IGN);
  }
}

RemoveOnSignal::~RemoveOnSignal() { armed = 0; }

}  // namespace cli
