#include "cli/signal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace cli {
namespace {

// Signals whose default action ends the program (SIGKILL cannot be caught). The program
// itself ignores SIGPIPE and SIGXFSZ, to see EPIPE and EFBIG from write() instead; ignored
// signals are left alone.
constexpr std::array kFixedSignals = {SIGHUP,
                                      SIGINT,
                                      SIGQUIT,
                                      SIGILL,
                                      SIGTRAP,
                                      SIGABRT,
                                      SIGBUS,
                                      SIGFPE,
                                      SIGUSR1,
                                      SIGSEGV,
                                      SIGUSR2,
                                      SIGPIPE,
                                      SIGALRM,
                                      SIGTERM,
                                      SIGXCPU,
                                      SIGVTALRM,
                                      SIGPROF,
                                      SIGIO,
                                      SIGPWR,
                                      SIGSYS,
                                      SIGXFSZ
#if defined(SIGSTKFLT)
                                      ,
                                      SIGSTKFLT
#endif
};

// A signal handler receives no context, so what it undoes has to live in static storage.
// Each part is written only while its flag is clear, and the handler reads it only while set.
struct Cleanup {
  volatile std::sig_atomic_t removeArmed = 0;
  int dirFd = -1;
  std::array<char, NAME_MAX + 1> name{};
  volatile std::sig_atomic_t eraseArmed = 0;
};

Cleanup& cleanup() {
  static Cleanup instance;
  return instance;
}

extern "C" void cleanUpAndReraise(int signal) {
  const int savedErrno = errno;
  Cleanup& state = cleanup();
  if (state.eraseArmed != 0) {
    static constexpr char kErase[] = "\r\x1b[K";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, kErase, sizeof kErase - 1);
  }
  if (state.removeArmed != 0) ::unlinkat(state.dirFd, state.name.data(), 0);
  // The handler runs with every signal blocked, so the raised one ends the program as soon
  // as the handler returns, by its default action (a core dump for SIGQUIT, say).
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigaction(signal, &defaultAction, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

void installOnce() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = cleanUpAndReraise;
    ::sigfillset(&action.sa_mask);
    auto install = [&action](int signal) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
      ::sigaction(signal, &action, nullptr);
    };
    for (const int signal : kFixedSignals) install(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) install(signal);
    return true;
  }();
  (void)installed;
}

}  // namespace

RemoveOnSignal::RemoveOnSignal(int dirFd, std::string_view name) {
  installOnce();
  Cleanup& state = cleanup();
  state.removeArmed = 0;
  const std::size_t length = std::min(name.size(), state.name.size() - 1);
  std::memcpy(state.name.data(), name.data(), length);
  state.name[length] = '\0';
  state.dirFd = dirFd;
  state.removeArmed = 1;
}

RemoveOnSignal::~RemoveOnSignal() { cleanup().removeArmed = 0; }

EraseLineOnSignal::EraseLineOnSignal() {
  installOnce();
  cleanup().eraseArmed = 1;
}

EraseLineOnSignal::~EraseLineOnSignal() { cleanup().eraseArmed = 0; }

SignalsDeferred::SignalsDeferred() {
  sigset_t all;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &previous_);
}

SignalsDeferred::~SignalsDeferred() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace cli
