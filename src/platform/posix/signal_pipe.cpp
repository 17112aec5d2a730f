#include "platform/posix/signal_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <system_error>

namespace tavrin::platform {
namespace {

// Set before any handler is installed and cleared after the last is removed,
// so a handler always sees a valid descriptor.
volatile std::sig_atomic_t g_write_fd = -1;

// Besides these, the real-time signals, whose numbers are known only when the
// program runs.
constexpr int kEnding[] = {
    SIGTERM,
    SIGHUP,
    SIGINT,
    SIGQUIT,
    SIGUSR1,
    SIGUSR2,
    SIGALRM,
    SIGVTALRM,
    SIGPROF,
    SIGXCPU,
#ifdef __linux__
    // Linux's own, each ending the process by default there.
    SIGSTKFLT,
    SIGPWR,
    SIGPOLL,
#endif
};
constexpr int kNotEnding[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};

std::vector<int> EndingSignals() {
  std::vector<int> signals(std::begin(kEnding), std::end(kEnding));
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < NSIG; ++signal)
    signals.push_back(signal);
#endif
  return signals;
}

void NoteSignal(int signal) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; the byte may be dropped.
  [[maybe_unused]] const ssize_t written = write(static_cast<int>(g_write_fd), &byte, 1);
  errno = saved_errno;
}

[[noreturn]] void Fail(const char* call) {
  throw std::system_error(errno, std::generic_category(), call);
}

void MakeNonBlockingCloseOnExec(int fd) {
  const int status = fcntl(fd, F_GETFL);
  const int descriptor = fcntl(fd, F_GETFD);
  if (status < 0 || descriptor < 0 || fcntl(fd, F_SETFL, status | O_NONBLOCK) != 0 ||
      fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC) != 0) {
    Fail("fcntl");
  }
}

bool Ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// A resize or a return from a stop ends nothing: noting them is safe even
// where they were ignored.
bool KeptIgnored(int signal) {
  return signal != SIGCONT && signal != SIGWINCH;
}

}  // namespace

bool SignalPipe::Ends(int signal) {
  return std::find(std::begin(kNotEnding), std::end(kNotEnding), signal) == std::end(kNotEnding);
}

SignalPipe::SignalPipe() {
  try {
    Install();
  } catch (...) {
    Release();
    throw;
  }
}

SignalPipe::~SignalPipe() {
  Release();
}

void SignalPipe::Install() {
  int fds[2];
  if (pipe(fds) != 0) Fail("pipe");
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  MakeNonBlockingCloseOnExec(read_fd_);
  MakeNonBlockingCloseOnExec(write_fd_);
  g_write_fd = write_fd_;

  struct sigaction action = {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  // Restarting keeps a signal from failing blocking calls elsewhere in the
  // program (file writes of the store); the waits here use select(), which
  // is never restarted and so still wakes.
  action.sa_flags = SA_RESTART;
  std::vector<int> signals = EndingSignals();
  signals.insert(signals.end(), std::begin(kNotEnding), std::end(kNotEnding));
  watched_.reserve(signals.size());
  for (const int signal : signals) {
    Watched& entry = watched_.emplace_back(Watched{signal, {}, false});
    // A signal that a tool keeps for itself (valgrind takes a real-time one)
    // is refused as invalid; it is left to the tool.
    if (sigaction(signal, nullptr, &entry.previous) != 0) {
      if (errno == EINVAL) continue;
      Fail("sigaction");
    }
    if (Ignored(entry.previous) && KeptIgnored(signal)) continue;
    if (sigaction(signal, &action, nullptr) != 0) {
      if (errno == EINVAL) continue;
      Fail("sigaction");
    }
    entry.installed = true;
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int signal : kIgnored) {
    Watched& entry = ignored_.emplace_back(Watched{signal, {}, false});
    if (sigaction(signal, &ignore, &entry.previous) != 0) Fail("sigaction");
    entry.installed = true;
  }
}

void SignalPipe::Release() {
  RestoreDispositions();
  g_write_fd = -1;
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
  read_fd_ = write_fd_ = -1;
}

SignalPipe::Signals SignalPipe::Take() {
  Signals arrived;
  if (read_fd_ < 0) return arrived;
  unsigned char bytes[64];
  ssize_t count;
  while ((count = read(read_fd_, bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      if (bytes[i] < kMaxSignal) arrived.set(bytes[i]);
    }
  }
  return arrived;
}

bool SignalPipe::RestoreDispositions() {
  bool restored = true;
  for (std::vector<Watched>* entries : {&watched_, &ignored_}) {
    for (Watched& entry : *entries) {
      if (entry.installed && sigaction(entry.signal, &entry.previous, nullptr) != 0) {
        restored = false;
      }
      entry.installed = false;
    }
  }
  return restored;
}

}  // namespace tavrin::platform
