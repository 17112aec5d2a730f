#pragma once

#include <sys/types.h>

#include <chrono>
#include <string_view>

namespace tavrin::platform {

// write(2) on a descriptor that blocks, and whose flags are not the program's
// to change (a terminal shared with the shell), cut short once `limit` has
// passed: a one-shot timer's SIGALRM, caught without SA_RESTART, ends a write
// that waits for room. Gives what write() gives: a count (perhaps short), or
// -1 with errno, EINTR when the time ran out or a signal came first. A SIGALRM
// that another sent meanwhile is raised again once the program's own
// handling of it is back.
ssize_t WriteWithin(int fd, std::string_view bytes, std::chrono::milliseconds limit);

}  // namespace tavrin::platform
