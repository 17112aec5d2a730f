#pragma once

#include <bitset>
#include <csignal>
#include <vector>

namespace tavrin::platform {

// The signals the terminal layer answers. Their handlers only note that they
// arrived; the main loop acts on them, where it is safe to write, restore the
// keyboard and throw. Those taken are every signal whose default would end
// the process without a fault of its own (TERM, HUP, INT, QUIT, USR1, ALRM,
// XCPU, the real-time ones, ...), so that each gets the terminal back first,
// and TSTP, CONT and WINCH; the faults are FatalSignals' business.
class SignalPipe {
 public:
  static constexpr int kMaxSignal = NSIG;
  using Signals = std::bitset<kMaxSignal>;

  // Installs the handlers; ignores SIGPIPE, so a vanished screen shows up as
  // a failed write, and SIGXFSZ, so a file over its size limit shows up as a
  // failed write (EFBIG) rather than an end. A signal that would end or stop
  // the program but was ignored when it started (nohup, a shell's background
  // job) stays ignored. Throws std::system_error naming the call that failed,
  // with everything put back as it was. Only one may exist at a time.
  SignalPipe();
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Whether `signal`, once taken, ends the program (rather than stopping it,
  // continuing it or telling of a resize).
  static bool Ends(int signal);

  // Readable while signals are waiting to be taken.
  int WakeFd() const { return read_fd_; }
  // The signals that arrived since the last call.
  Signals Take();
  // Puts back the dispositions found at construction; later signals act as
  // they would without this layer. Idempotent. False when one of them could
  // not be put back (the others are all the same).
  bool RestoreDispositions();

 private:
  struct Watched {
    int signal;
    struct sigaction previous;
    bool installed;
  };

  void Install();
  void Release();

  int read_fd_ = -1;
  int write_fd_ = -1;
  std::vector<Watched> watched_;
  std::vector<Watched> ignored_;
};

}  // namespace tavrin::platform
