#include "platform/posix/file_lock.hpp"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace tavrin::platform {

namespace {

// A save holds the lock for a few milliseconds (a sync or two); the first tries
// come quickly, later ones no more often than a screen frame.
constexpr std::chrono::milliseconds kFirstInterval{1};
constexpr std::chrono::milliseconds kLongestInterval{16};

}  // namespace

int LockBefore(int descriptor, LockKind kind, std::chrono::steady_clock::time_point deadline) {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  std::chrono::steady_clock::duration interval = kFirstInterval;
  for (;;) {
    if (::flock(descriptor, operation) == 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) return error;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::min(interval, deadline - now));
    interval = std::min<std::chrono::steady_clock::duration>(interval * 2, kLongestInterval);
  }
}

bool LocksUnsupported(int error) {
  // ENOTSUP and EOPNOTSUPP are one number on Linux, two on other systems.
  // NOLINTNEXTLINE(misc-redundant-expression)
  return error == ENOLCK || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace tavrin::platform
