#pragma once

#include <bitset>
#include <csignal>
#include <iterator>

namespace tavrin::platform {

// The signals the terminal layer answers. Their handlers only note that they
// arrived; the main loop acts on them, where it is safe to write, restore the
// keyboard and throw.
class SignalPipe {
 public:
  static constexpr int kMaxSignal = 32;
  using Signals = std::bitset<kMaxSignal>;

  // Installs the handlers (and ignores SIGPIPE, so a vanished screen shows up
  // as a failed write). A signal that would end or stop the program but was
  // ignored when it started (nohup, a shell's background job) stays ignored.
  // Throws std::system_error naming the call that failed, with everything
  // put back as it was. Only one may exist at a time.
  SignalPipe();
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Readable while signals are waiting to be taken.
  int WakeFd() const { return read_fd_; }
  // The signals that arrived since the last call.
  Signals Take();
  // Puts back the dispositions found at construction; later signals act as
  // they would without this layer. Idempotent.
  void RestoreDispositions();

 private:
  static constexpr int kWatched[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
  static constexpr int kIgnored = SIGPIPE;

  void Install();
  void Release();

  int read_fd_ = -1;
  int write_fd_ = -1;
  struct sigaction previous_[std::size(kWatched)] = {};
  bool installed_[std::size(kWatched)] = {};
  struct sigaction previous_ignored_ = {};
  bool ignoring_ = false;
};

}  // namespace tavrin::platform
