#include "platform/posix/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tavrin::platform {
namespace {

bool Closed(int fd) {
  return fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

// open() takes the lowest free number, which is `fd` once the lower ones are
// open. Without a /dev/null (a bare chroot) the number stays free.
bool Fill(int fd, int flags) {
  if (!Closed(fd)) return false;
  int opened;
  do {
    opened = open("/dev/null", flags);
  } while (opened < 0 && errno == EINTR);
  return true;
}

}  // namespace

bool FillClosedStandardDescriptors() {
  // In this order, so that each lands on its own number.
  Fill(STDIN_FILENO, O_RDONLY);
  const bool output_closed = Fill(STDOUT_FILENO, O_WRONLY);
  Fill(STDERR_FILENO, O_WRONLY);
  return output_closed;
}

}  // namespace tavrin::platform
