/*
 * Starts the built b64ed-cli with fork and execv on given descriptors, and reaps it with wait4 to
 * get its exit status or signal and its peak resident memory. run feeds the input through a pipe
 * from a thread and captures standard output and error in anonymous memory files, which are read
 * back only after the child is reaped; runRedirected puts the streams on named files instead. Fd
 * owns each descriptor and closes it when it goes out of scope. TempDir creates a fresh directory
 * under the system temporary directory and deletes it with its contents.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace cli_test {
namespace {

// Reads errno when it throws, so call it straight after the failing system call, before anything
// else can change errno.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A descriptor that closes itself.
class Fd {
 public:
  // A negative descriptor throws, so a failed open or memfd_create surfaces as an exception with
  // the message "open".
  explicit Fd(int fd) : fd_(fd) {
    if (fd_ < 0) fail("open");
  }
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// An anonymous in-memory file that captures a stream of the child.
Fd captureFile() { return Fd(::memfd_create("b64ed-cli-test", MFD_CLOEXEC)); }

// The child writes through the same open file description, which leaves the offset at the end;
// rewinding to 0 lets the whole capture be read. EINTR retries, and a read of 0 bytes ends the
// loop.
std::string readAll(int fd) {
  std::string content;
  char buffer[1 << 16];
  ::lseek(fd, 0, SEEK_SET);
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("read");
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

// When a signal ends the child, status keeps -1. ru_maxrss is reported in KiB on Linux.
Exit exitOf(int status, const rusage& usage) {
  Exit exit;
  if (WIFEXITED(status)) exit.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
  exit.maxRssKiB = usage.ru_maxrss;
  return exit;
}

}  // namespace

// The argv pointers refer to program and args, which stay alive until exec replaces the child's
// image.
ChildProcess::ChildProcess(const std::vector<std::string>& args, int stdinFd, int stdoutFd, int stderrFd,
                           const std::function<void()>& prepare) {
  std::vector<char*> argv;
  std::string program = B64ED_CLI;
  argv.push_back(program.data());
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    // Exit codes 126 (dup2 failed) and 127 (exec failed) tell a setup failure apart from the
    // program's own statuses. dup2 also clears close-on-exec on descriptors 0 to 2, so the
    // O_CLOEXEC flag on the originals does not close them.
    if (::dup2(stdinFd, 0) < 0 || ::dup2(stdoutFd, 1) < 0 || ::dup2(stderrFd, 2) < 0) ::_exit(126);
    // The test program may ignore some of these; the child starts with the defaults.
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    if (prepare) prepare();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

// wait sets pid_ to -1, so only a child that was never reaped is killed here.
ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

Exit ChildProcess::wait() {
  int status = 0;
  rusage usage{};
  while (::wait4(pid_, &status, 0, &usage) < 0) {
    if (errno != EINTR) fail("wait4");
  }
  pid_ = -1;
  return exitOf(status, usage);
}

// Polls with WNOHANG every 5 ms. A result of 0 means the child is still running. The deadline is
// checked after each poll, so even a zero limit gets one check.
std::optional<Exit> ChildProcess::waitFor(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done < 0 && errno != EINTR) fail("wait4");
    if (done == pid_) {
      pid_ = -1;
      return exitOf(status, usage);
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void becomeNobody() {
  // Groups and gid change before the uid, because once the uid is dropped the process may no
  // longer change them. Failure exits with 125.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
  if (::access(B64ED_CLI, X_OK) != 0) ::_exit(kUnreachable);
}

void noCoreFile() {
  // Soft and hard limits are both 0, so the child cannot raise the limit again.
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

Result run(const std::vector<std::string>& args, std::string_view input,
           const std::function<void()>& prepare) {
  // A child that exits without reading all its input must not end the test by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  int pipeFds[2];
  // Both ends are close-on-exec, so the only pipe descriptor that survives exec in the child is
  // its dup'd standard input.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) fail("pipe");
  auto readEnd = std::make_unique<Fd>(pipeFds[0]);
  auto writeEnd = std::make_unique<Fd>(pipeFds[1]);
  const Fd out = captureFile();
  const Fd err = captureFile();

  ChildProcess child(args, readEnd->get(), out.get(), err.get(), prepare);
  readEnd.reset();  // only the child reads, so its exit ends the feeding
  // Fed from a thread so that a child that stops reading cannot block the test.
  std::thread feeder([&input, fd = writeEnd->get()] {
    std::string_view rest = input;
    while (!rest.empty()) {
      const ssize_t written = ::write(fd, rest.data(), rest.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;  // the child closed its input early
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  });
  feeder.join();
  // Closing the write end gives the child end-of-file, so the child must not be waited for before
  // this.
  writeEnd.reset();
  Result result{child.wait(), readAll(out.get()), readAll(err.get())};
  return result;
}

Result runRedirected(const std::vector<std::string>& args, const Redirects& redirects,
                     const std::function<void()>& prepare) {
  const Fd in(::open(redirects.stdinPath.c_str(), O_RDONLY | O_CLOEXEC));
  // Without O_CREAT, a given stdout path must already exist, for example /dev/full.
  const Fd out = redirects.stdoutPath.empty()
                     ? captureFile()
                     : Fd(::open(redirects.stdoutPath.c_str(), O_WRONLY | O_CLOEXEC));
  const Fd err = captureFile();
  ChildProcess child(args, in.get(), out.get(), err.get(), prepare);
  const Exit exit = child.wait();
  return {exit, redirects.stdoutPath.empty() ? readAll(out.get()) : std::string(), readAll(err.get())};
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "b64ed-cli-test-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in pattern with the created name.
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Adds the owner's rights back first, so that remove_all can enter and empty a directory a test
  // made read-only. Errors are ignored so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // Sorting makes two listings comparable however directory_iterator orders them.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cli_test
