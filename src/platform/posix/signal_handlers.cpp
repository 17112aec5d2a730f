#include "platform/posix/signal_handlers.hpp"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/posix/die_by_signal.hpp"
#include "platform/posix/fault_hand_back.hpp"

namespace tavrin::platform {
namespace {

// Set before any handler is installed and cleared after the last is removed,
// so a handler always sees a valid descriptor.
volatile std::sig_atomic_t g_write_fd = -1;

// Whether a SIGALRM from elsewhere ends the program: it does unless it was
// ignored at start. The handler is there either way, for the timer.
volatile std::sig_atomic_t g_alarm_ends = 0;
// Set while WriteWithin's timer runs; an alarm meanwhile is first taken for
// the timer's.
volatile std::sig_atomic_t g_timing = 0;
volatile std::sig_atomic_t g_alarmed = 0;

// Besides these and SIGALRM, the real-time signals, whose numbers are known
// only when the program runs.
constexpr int kEnding[] = {
    SIGTERM,
    SIGHUP,
    SIGINT,
    SIGQUIT,
    SIGUSR1,
    SIGUSR2,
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
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

enum class Handling { kNoted, kAlarm, kIgnored, kFault };

struct Handled {
  int signal;
  Handling handling;
};

std::vector<Handled> EverySignal() {
  std::vector<Handled> every;
  for (const int signal : kEnding) every.push_back({signal, Handling::kNoted});
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < NSIG; ++signal) {
    every.push_back({signal, Handling::kNoted});
  }
#endif
  every.push_back({SIGALRM, Handling::kAlarm});
  for (const int signal : kNotEnding) every.push_back({signal, Handling::kNoted});
  for (const int signal : kIgnored) every.push_back({signal, Handling::kIgnored});
  for (const int signal : kFaults) every.push_back({signal, Handling::kFault});
  return every;
}

void NoteSignal(int signal) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; the byte may be dropped.
  [[maybe_unused]] const ssize_t written = write(static_cast<int>(g_write_fd), &byte, 1);
  errno = saved_errno;
}

void TakeAlarm(int signal) {
  if (g_timing != 0) {
    g_alarmed = 1;
  } else if (g_alarm_ends != 0) {
    NoteSignal(signal);
  }
}

void HandBackAndDie(int signal) {
  FaultHandBack::GiveBack();
  DieBySignal(signal);
}

struct sigaction ActionFor(Handling handling) {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  switch (handling) {
    case Handling::kNoted:
      action.sa_handler = NoteSignal;
      // Restarting keeps a signal from failing blocking calls elsewhere in the
      // program (file writes of the store); the waits here use select(), which
      // is never restarted and so still wakes.
      action.sa_flags = SA_RESTART;
      break;
    case Handling::kAlarm:
      // Not restarted, so that the timer's alarm ends a write waiting for room.
      action.sa_handler = TakeAlarm;
      break;
    case Handling::kIgnored:
      action.sa_handler = SIG_IGN;
      break;
    case Handling::kFault:
      action.sa_handler = HandBackAndDie;
      break;
  }
  return action;
}

// A signal that a tool keeps for itself (valgrind takes a real-time one) is
// refused as invalid, and is left to the tool; a fault that cannot be caught
// is left as it was, the rest still are.
bool MayBeLeft(Handling handling, int error) {
  return handling == Handling::kFault || (handling == Handling::kNoted && error == EINVAL);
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

bool Running(const itimerval& timer) {
  return timer.it_value.tv_sec != 0 || timer.it_value.tv_usec != 0;
}

}  // namespace

bool SignalHandlers::Ends(int signal) {
  return std::find(std::begin(kNotEnding), std::end(kNotEnding), signal) == std::end(kNotEnding);
}

SignalHandlers::SignalHandlers() {
  try {
    Install();
  } catch (...) {
    Release();
    throw;
  }
}

SignalHandlers::~SignalHandlers() {
  Release();
}

void SignalHandlers::Install() {
  int fds[2];
  if (pipe(fds) != 0) Fail("pipe");
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  MakeNonBlockingCloseOnExec(read_fd_);
  MakeNonBlockingCloseOnExec(write_fd_);
  g_write_fd = write_fd_;

  const std::vector<Handled> every = EverySignal();
  installed_.reserve(every.size());
  for (const auto [signal, handling] : every) {
    Installed& entry = installed_.emplace_back(Installed{signal, {}, false});
    if (sigaction(signal, nullptr, &entry.previous) != 0) {
      if (MayBeLeft(handling, errno)) continue;
      Fail("sigaction");
    }
    if (handling == Handling::kNoted && Ignored(entry.previous) && KeptIgnored(signal)) continue;
    if (handling == Handling::kAlarm) g_alarm_ends = Ignored(entry.previous) ? 0 : 1;
    const struct sigaction action = ActionFor(handling);
    if (sigaction(signal, &action, nullptr) != 0) {
      if (MayBeLeft(handling, errno)) continue;
      Fail("sigaction");
    }
    entry.installed = true;
  }
}

void SignalHandlers::Release() {
  RestoreDispositions();
  g_write_fd = -1;
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
  read_fd_ = write_fd_ = -1;
}

void SignalHandlers::ReadNoted() {
  if (read_fd_ < 0) return;
  unsigned char bytes[64];
  ssize_t count;
  while ((count = read(read_fd_, bytes, sizeof bytes)) > 0) {
    noted_.insert(noted_.end(), bytes, bytes + count);
  }
}

SignalHandlers::Signals SignalHandlers::Take() {
  ReadNoted();
  return std::exchange(noted_, {});
}

bool SignalHandlers::ContinuedSinceTaken() {
  ReadNoted();
  const auto last = std::find_if(noted_.rbegin(), noted_.rend(),
                                 [](int signal) { return signal == SIGCONT || signal == SIGTSTP; });
  return last != noted_.rend() && *last == SIGCONT;
}

bool SignalHandlers::RestoreDispositions() {
  bool restored = true;
  for (Installed& entry : installed_) {
    if (entry.installed && sigaction(entry.signal, &entry.previous, nullptr) != 0) {
      restored = false;
    }
    entry.installed = false;
  }
  return restored;
}

ssize_t WriteWithin(int fd, std::string_view bytes, std::chrono::milliseconds limit) {
  const auto left = std::max(limit, std::chrono::milliseconds(1));
  itimerval shot = {};
  shot.it_value.tv_sec = static_cast<decltype(shot.it_value.tv_sec)>(left.count() / 1000);
  shot.it_value.tv_usec = static_cast<decltype(shot.it_value.tv_usec)>(left.count() % 1000 * 1000);
  g_alarmed = 0;
  g_timing = 1;
  ssize_t written = -1;
  int error = 0;
  if (setitimer(ITIMER_REAL, &shot, nullptr) == 0) {
    written = write(fd, bytes.data(), bytes.size());
    error = errno;
  } else {
    error = errno;
  }
  const itimerval off = {};
  itimerval remaining = {};
  setitimer(ITIMER_REAL, &off, &remaining);
  g_timing = 0;
  // The timer had time left, so the alarm came from elsewhere.
  if (g_alarmed != 0 && Running(remaining)) TakeAlarm(SIGALRM);
  errno = error;
  return written;
}

}  // namespace tavrin::platform
