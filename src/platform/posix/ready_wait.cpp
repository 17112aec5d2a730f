#include "platform/posix/ready_wait.hpp"

#include <sys/select.h>

#include <algorithm>
#include <cerrno>

namespace tavrin::platform {

bool AwaitReady(std::span<Watch> watches, std::optional<std::chrono::milliseconds> timeout) {
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  int highest = -1;
  bool reading = false;
  bool writing = false;
  for (Watch& watch : watches) {
    watch.ready = false;
    if (watch.fd < 0) continue;
    if (watch.fd >= FD_SETSIZE) {
      errno = EBADF;
      return false;
    }
    FD_SET(watch.fd, watch.writing ? &writable : &readable);
    (watch.writing ? writing : reading) = true;
    highest = std::max(highest, watch.fd);
  }
  timeval limit{};
  if (timeout) {
    const auto left = std::max(*timeout, std::chrono::milliseconds(0));
    limit.tv_sec = static_cast<decltype(limit.tv_sec)>(left.count() / 1000);
    limit.tv_usec = static_cast<decltype(limit.tv_usec)>(left.count() % 1000 * 1000);
  }
  // Empty sets are left out, so that a look at the process tells a wait for
  // keys from a wait for room on the screen.
  const int ready = select(highest + 1, reading ? &readable : nullptr,
                           writing ? &writable : nullptr, nullptr, timeout ? &limit : nullptr);
  if (ready < 0) return errno == EINTR;
  for (Watch& watch : watches) {
    if (watch.fd >= 0) watch.ready = FD_ISSET(watch.fd, watch.writing ? &writable : &readable);
  }
  return true;
}

}  // namespace tavrin::platform
