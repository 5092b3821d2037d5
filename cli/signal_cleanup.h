// What the program undoes when a signal ends it, and the signals it holds back while a step
// must not be cut in two.
//
// Every signal whose default action ends the program and that can be caught (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, real-time signals, faults, ...) first
// runs the cleanup armed at that moment, then ends the program as the signal would have. A
// signal the caller chose to ignore (nohup, background jobs) stays ignored.
#pragma once

#include <csignal>
#include <string_view>

namespace cli {

// While an instance lives, such a signal removes the file `name` in the directory `dirFd`.
// One instance at a time; `name` must fit NAME_MAX.
class RemoveOnSignal {
 public:
  RemoveOnSignal(int dirFd, std::string_view name);
  ~RemoveOnSignal();
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
  RemoveOnSignal(RemoveOnSignal&&) = delete;
  RemoveOnSignal& operator=(RemoveOnSignal&&) = delete;
};

// While an instance lives, such a signal first erases the current line of standard error
// (where a progress bar is drawn), so the shell's prompt starts on a clean line.
class EraseLineOnSignal {
 public:
  EraseLineOnSignal();
  ~EraseLineOnSignal();
  EraseLineOnSignal(const EraseLineOnSignal&) = delete;
  EraseLineOnSignal& operator=(const EraseLineOnSignal&) = delete;
  EraseLineOnSignal(EraseLineOnSignal&&) = delete;
  EraseLineOnSignal& operator=(EraseLineOnSignal&&) = delete;
};

// Holds back every catchable signal while it lives; they arrive when it ends. For steps that
// must be done whole once begun: giving the result its name, copying it into the output.
class SignalsDeferred {
 public:
  SignalsDeferred();
  ~SignalsDeferred();
  SignalsDeferred(const SignalsDeferred&) = delete;
  SignalsDeferred& operator=(const SignalsDeferred&) = delete;
  SignalsDeferred(SignalsDeferred&&) = delete;
  SignalsDeferred& operator=(SignalsDeferred&&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace cli
