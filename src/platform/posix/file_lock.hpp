#pragma once

#include <chrono>

namespace tavrin::platform {

enum class LockKind { kShared, kExclusive };

// Takes an advisory lock (flock) on the open file `descriptor`, trying again at
// growing intervals until `deadline`: a holder that never lets go costs a
// bounded wait, never a hang, and the wait sleeps between the tries. Gives 0
// once the lock is held, EWOULDBLOCK when the deadline came first, or the errno
// value of a file that cannot be locked at all. The lock lasts until the
// descriptor is closed.
int LockBefore(int descriptor, LockKind kind, std::chrono::steady_clock::time_point deadline);

// True for the failures of a file system that offers no locks at all: on such
// a file the game goes on without one, as a single game needs none.
bool LocksUnsupported(int error);

}  // namespace tavrin::platform
