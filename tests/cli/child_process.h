// Runs the built b64ed-cli as a child process, the way a shell or a script would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli_test {

// How a child ended, with its peak resident memory.
struct Exit {
  int status = -1;  // exit status, or -1 when a signal ended it
  int signal = 0;   // the signal that ended it, or 0
  long maxRssKiB = 0;
};

// A started child. Its standard streams are the given descriptors; `prepare` runs in the
// child just before exec (limits, signal dispositions).
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& args, int stdinFd, int stdoutFd, int stderrFd,
               const std::function<void()>& prepare = {});
  ~ChildProcess();  // kills and reaps a child that was not waited for
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  Exit wait();
  // Waits at most `limit`; nothing when the child is still running then.
  std::optional<Exit> waitFor(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
};

struct Result {
  Exit exit;
  std::string out;
  std::string err;
};

// Runs b64ed-cli with `args`; `input` arrives on standard input through a pipe, in pieces
// as a pipe delivers them. Standard output and standard error are captured whole.
Result run(const std::vector<std::string>& args, std::string_view input = {},
           const std::function<void()>& prepare = {});

// Where the child's standard streams go when they are not a pipe and captures.
struct Redirects {
  std::string stdinPath = "/dev/null";
  std::string stdoutPath;  // empty: captured into Result::out
};

// Runs b64ed-cli with standard input (and maybe standard output) on files.
Result runRedirected(const std::vector<std::string>& args, const Redirects& redirects,
                     const std::function<void()>& prepare = {});

// For `prepare`: the child gives up root's rights and runs as the user nobody, so that
// permission checks apply to it as to anyone. It exits with kUnreachable when nobody cannot
// run the program (a build directory others may not enter).
void becomeNobody();
inline constexpr int kUnreachable = 77;
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// For `prepare`: no core file, whatever signal ends the child.
void noCoreFile();

// A file's whole content.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view content);

// A directory of its own for each test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  // The names of the files in the directory, sorted: shows anything left behind.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

}  // namespace cli_test
