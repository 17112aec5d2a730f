#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <string_view>
#include <vector>

namespace tavrin::platform {

// Every signal handler of the program, installed together and put back
// together, so that what becomes of each signal is said in one place:
// - Those whose default would end the process without a fault of its own
//   (TERM, HUP, INT, QUIT, USR1, ALRM, XCPU, the real-time ones, ...), and
//   TSTP, CONT and WINCH, are only noted; the main loop acts on them, where
//   it is safe to write, restore the keyboard and throw, so that each that
//   ends the program gets the terminal back first.
// - PIPE is ignored, so that a vanished screen shows up as a failed write,
//   and XFSZ, so that a file over its size limit shows up as a failed write
//   (EFBIG) rather than an end.
// - The faults (SEGV, BUS, FPE, ILL, ABRT, TRAP, SYS), after which the program
//   cannot go on to its own hand-back, give the terminal back from the handler
//   (FaultHandBack) and end the process by the same signal.
// - ALRM is also the real-time timer's, which WriteWithin uses to cut short a
//   write that waits for room; the timer's own alarm ends nothing.
// A signal that would end or stop the program but was ignored when it started
// (nohup, a shell's background job) stays ignored. Only one may exist at a
// time.
class SignalHandlers {
 public:
  // In the order they came.
  using Signals = std::vector<int>;

  // Throws std::system_error naming the call that failed, with everything put
  // back as it was.
  SignalHandlers();
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // Whether `signal`, once taken, ends the program (rather than stopping it,
  // continuing it or telling of a resize).
  static bool Ends(int signal);

  // Readable while noted signals are waiting to be taken.
  int WakeFd() const { return read_fd_; }
  // The signals noted since the last call.
  Signals Take();
  // Whether a SIGCONT has been noted since the last Take, after any SIGTSTP;
  // what it looked at is kept for the next Take.
  bool ContinuedSinceTaken();
  // Puts back the dispositions found at construction; later signals act as
  // they would without this layer. Idempotent. False when one of them could
  // not be put back (the others are all the same).
  bool RestoreDispositions();

 private:
  struct Installed {
    int signal;
    struct sigaction previous;
    bool installed;
  };

  void Install();
  void Release();

  void ReadNoted();

  int read_fd_ = -1;
  int write_fd_ = -1;
  Signals noted_;
  std::vector<Installed> installed_;
};

// write(2) on a descriptor that blocks, and whose flags are not the program's
// to change (a terminal shared with the shell), cut short once `limit` has
// passed: the real-time timer's SIGALRM, whose handler does not restart what
// it interrupts, ends a write that waits for room. Gives what write() gives:
// a count (perhaps short), or -1 with errno, EINTR when the time ran out or a
// signal came first. A SIGALRM that another sent meanwhile is taken as at any
// other time. Only while a SignalHandlers exists.
ssize_t WriteWithin(int fd, std::string_view bytes, std::chrono::milliseconds limit);

}  // namespace tavrin::platform
