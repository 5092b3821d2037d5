// The cleanup that signals run where the file system gives no unnamed files: a named
// temporary is removed by every signal that ends the program and can be caught, and the
// program then ends by that signal as it would have.
#include "cli/signal_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"

namespace cli_test {
namespace {

class RemoveOnSignal : public testing::TestWithParam<int> {};

TEST_P(RemoveOnSignal, RemovesTheFileThenEndsByTheSignal) {
  TempDir dir;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child arms the removal as the program does, then receives the signal.
    noCoreFile();
    std::signal(GetParam(), SIG_DFL);
    const int dirFd = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::openat(dirFd, ".b64ed-abcdef", O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (dirFd < 0 || fd < 0) ::_exit(125);
    const cli::RemoveOnSignal removal(dirFd, ".b64ed-abcdef");
    ::kill(::getpid(), GetParam());
    ::_exit(0);  // only when the signal did not end the child
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), GetParam());
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

std::vector<int> terminatingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM,   SIGTERM, SIGXCPU,
                              SIGXFSZ, SIGPIPE, SIGIO,   SIGPWR,  SIGVTALRM, SIGPROF, SIGSYS};
  for (const int signal : {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) signals.push_back(signal);
  return signals;
}

INSTANTIATE_TEST_SUITE_P(Signals, RemoveOnSignal, testing::ValuesIn(terminatingSignals()),
                         [](const auto& tested) {
                           const char* name = sigabbrev_np(tested.param);
                           return name != nullptr ? std::string(name)
                                                  : "RT" + std::to_string(tested.param - SIGRTMIN);
                         });

// A signal the caller ignores (nohup, background jobs) stays ignored: the file is kept and
// the child goes on.
TEST(RemoveOnSignalIgnored, LeavesAnIgnoredSignalIgnored) {
  TempDir dir;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGHUP, SIG_IGN);
    const int dirFd = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::openat(dirFd, "kept", O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (dirFd < 0 || fd < 0) ::_exit(125);
    const cli::RemoveOnSignal removal(dirFd, "kept");
    ::kill(::getpid(), SIGHUP);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace cli_test
