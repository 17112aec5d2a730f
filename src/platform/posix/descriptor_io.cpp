/*
 * Pushes a whole byte string through a descriptor, looping until nothing is left or a real error
 * stops it.
 */
#include "platform/posix/descriptor_io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tavrin::platform {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written == 0) {
      return EIO;  // nothing taken and no error: never try again in a loop
    } else if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Sleeps without a time limit until there is room, rather than spinning; an interrupted wait
      // just leads to another write.
      pollfd writable{fd, POLLOUT, 0};
      if (poll(&writable, 1, -1) < 0 && errno != EINTR) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace tavrin::platform
