/*
 * Puts a time limit on one blocking write by borrowing the process's SIGALRM handler and its
 * real-time timer. NoteAlarm goes in before the timer starts, and the timer is stopped before the
 * former handler comes back, so the timer's own tick meets NoteAlarm.
 */
#include "platform/posix/timed_write.hpp"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace tavrin::platform {
namespace {

volatile std::sig_atomic_t g_alarmed = 0;

void NoteAlarm(int) {
  g_alarmed = 1;
}

bool Running(const itimerval& timer) {
  return timer.it_value.tv_sec != 0 || timer.it_value.tv_usec != 0;
}

}  // namespace

ssize_t WriteWithin(int fd, std::string_view bytes, std::chrono::milliseconds limit) {
  struct sigaction tick = {};
  tick.sa_handler = NoteAlarm;
  sigemptyset(&tick.sa_mask);
  tick.sa_flags = 0;  // no SA_RESTART: the write must give up
  struct sigaction saved = {};
  if (sigaction(SIGALRM, &tick, &saved) != 0) return -1;

  // A zero it_value would disarm the timer, so a zero or negative limit becomes 1 ms; 2500 ms
  // gives 2 s and 500000 us.
  const auto left = std::max(limit, std::chrono::milliseconds(1));
  itimerval shot = {};
  shot.it_value.tv_sec = static_cast<decltype(shot.it_value.tv_sec)>(left.count() / 1000);
  shot.it_value.tv_usec = static_cast<decltype(shot.it_value.tv_usec)>(left.count() % 1000 * 1000);
  g_alarmed = 0;
  ssize_t written = -1;
  int error = 0;
  if (setitimer(ITIMER_REAL, &shot, nullptr) == 0) {
    written = write(fd, bytes.data(), bytes.size());
    // Kept now, as the cleanup calls below may overwrite errno.
    error = errno;
  } else {
    error = errno;
  }
  const itimerval off = {};
  itimerval remaining = {};
  setitimer(ITIMER_REAL, &off, &remaining);
  sigaction(SIGALRM, &saved, nullptr);
  // The timer had time left, so the alarm came from elsewhere: it is passed on.
  if (g_alarmed != 0 && Running(remaining)) raise(SIGALRM);
  errno = error;
  return written;
}

}  // namespace tavrin::platform
