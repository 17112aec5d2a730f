#include "platform/posix/signal_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

namespace tavrin::platform {
namespace {

// Set before any handler is installed and cleared after the last is removed,
// so a handler always sees a valid descriptor.
int g_write_fd = -1;

void NoteSignal(int signal) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; the byte may be dropped.
  [[maybe_unused]] const ssize_t written = write(g_write_fd, &byte, 1);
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
  for (std::size_t i = 0; i < std::size(kWatched); ++i) {
    if (sigaction(kWatched[i], nullptr, &previous_[i]) != 0) Fail("sigaction");
    if (Ignored(previous_[i]) && KeptIgnored(kWatched[i])) continue;
    if (sigaction(kWatched[i], &action, nullptr) != 0) Fail("sigaction");
    installed_[i] = true;
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(kIgnored, &ignore, &previous_ignored_) != 0) Fail("sigaction");
  ignoring_ = true;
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

void SignalPipe::RestoreDispositions() {
  for (std::size_t i = 0; i < std::size(kWatched); ++i) {
    if (installed_[i]) sigaction(kWatched[i], &previous_[i], nullptr);
    installed_[i] = false;
  }
  if (ignoring_) sigaction(kIgnored, &previous_ignored_, nullptr);
  ignoring_ = false;
}

}  // namespace tavrin::platform
