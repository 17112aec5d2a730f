#include "platform/posix/signal_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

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

void MakeNonBlockingCloseOnExec(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

}  // namespace

SignalPipe::SignalPipe() {
  int fds[2];
  if (pipe(fds) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  MakeNonBlockingCloseOnExec(read_fd_);
  MakeNonBlockingCloseOnExec(write_fd_);
  g_write_fd = write_fd_;

  struct sigaction action = {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  // Restarting keeps a signal from failing blocking calls elsewhere in the
  // program (file writes of the store); the waits here use poll(), which is
  // never restarted and so still wakes.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kWatched); ++i) {
    sigaction(kWatched[i], &action, &previous_[i]);
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(kIgnored, &ignore, &previous_ignored_);
  installed_ = true;
}

SignalPipe::~SignalPipe() {
  RestoreDispositions();
  g_write_fd = -1;
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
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
  if (!installed_) return;
  installed_ = false;
  for (std::size_t i = 0; i < std::size(kWatched); ++i) {
    sigaction(kWatched[i], &previous_[i], nullptr);
  }
  sigaction(kIgnored, &previous_ignored_, nullptr);
}

}  // namespace tavrin::platform
