#include "platform/posix/screen_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/ready_wait.hpp"
#include "platform/posix/signal_handlers.hpp"

namespace tavrin::platform {
namespace {

using Clock = std::chrono::steady_clock;

// An empty result makes Shared() true, so each failure here leads to the given descriptor instead
// of an error.
FileDescriptor OpenAgain(int screen_fd) {
  if (isatty(screen_fd) != 1) return {};
  const char* name = ttyname(screen_fd);
  if (name == nullptr) return {};
  return FileDescriptor::Open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

ScreenOutput::ScreenOutput(int screen_fd) : own_(OpenAgain(screen_fd)) {
  fd_ = own_.IsOpen() ? own_.Get() : screen_fd;
}

ScreenOutput::Result ScreenOutput::Write(std::string_view bytes, int wake_fd) const {
  if (Shared()) return WriteShared(bytes, wake_fd);
  Result result;
  while (result.written < bytes.size()) {
    const ssize_t count = write(fd_, bytes.data() + result.written, bytes.size() - result.written);
    if (count > 0) {
      result.written += static_cast<std::size_t>(count);
    } else if (count == 0) {
      return {Outcome::kFailed, result.written, EIO};  // nothing taken and no error: no loop
    } else if (errno == EINTR) {
      result.outcome = Outcome::kInterrupted;
      return result;
    } else if (!WouldBlock(errno)) {
      return {Outcome::kFailed, result.written, errno};
    } else {
      // The wake descriptor is looked at only once the screen is full, so bytes that fit go out
      // even while a signal waits.
      Watch watches[] = {{fd_, true}, {wake_fd, false}};
      if (!AwaitReady(watches, std::nullopt)) return {Outcome::kFailed, result.written, errno};
      if (watches[1].ready) {
        result.outcome = Outcome::kInterrupted;
        return result;
      }
    }
  }
  return result;
}

void ScreenOutput::WriteBestEffort(std::string_view bytes,
                                   std::chrono::milliseconds patience) const {
  if (Shared()) {
    WriteSharedBestEffort(bytes, patience);
    return;
  }
  Clock::time_point last_taken = Clock::now();
  while (!bytes.empty()) {
    const ssize_t count = write(fd_, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      // Progress restarts the patience, so a slow but moving screen may take longer than
      // `patience` in all.
      last_taken = Clock::now();
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count == 0 || !WouldBlock(errno)) return;
    // Rounded up, so that a rest of 0.4 ms still waits 1 ms instead of counting as used up.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(last_taken + patience - Clock::now());
    if (left <= std::chrono::milliseconds(0)) return;
    Watch watches[] = {{fd_, true}};
    if (!AwaitReady(watches, left)) return;
  }
}

void ScreenOutput::WriteBefore(std::string_view bytes, Clock::time_point deadline) const {
  while (!bytes.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds(0)) return;
    Watch watches[] = {{fd_, true}};
    if (!AwaitReady(watches, left)) return;
    if (!watches[0].ready) continue;
    // Where there is room, a descriptor that blocks takes one byte at once;
    // more could wait for the rest.
    const std::size_t step = Shared() ? 1 : bytes.size();
    const ssize_t count = write(fd_, bytes.data(), step);
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count == 0 || (errno != EINTR && !WouldBlock(errno))) {
      return;
    }
  }
}

ScreenOutput::Result ScreenOutput::WriteShared(std::string_view bytes, int wake_fd) const {
  Result result;
  while (result.written < bytes.size()) {
    Watch watches[] = {{fd_, true}, {wake_fd, false}};
    if (!AwaitReady(watches, std::nullopt)) return {Outcome::kFailed, result.written, errno};
    // Checked before the room, so a waiting signal wins even over a screen that could take more.
    if (watches[1].ready) {
      result.outcome = Outcome::kInterrupted;
      return result;
    }
    // Room for a byte at least; a write that needs more waits one slice at most.
    if (!watches[0].ready) continue;
    const ssize_t count = WriteWithin(fd_, bytes.substr(result.written), kSharedWriteSlice);
    if (count > 0) {
      result.written += static_cast<std::size_t>(count);
    } else if (count == 0) {
      return {Outcome::kFailed, result.written, EIO};
    } else if (errno != EINTR && !WouldBlock(errno)) {
      // EINTR and EAGAIN go back to the wait, which looks at the wake descriptor before the rest
      // is tried.
      return {Outcome::kFailed, result.written, errno};
    }
  }
  return result;
}

void ScreenOutput::WriteSharedBestEffort(std::string_view bytes,
                                         std::chrono::milliseconds patience) const {
  Clock::time_point last_taken = Clock::now();
  while (!bytes.empty()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(last_taken + patience - Clock::now());
    if (left <= std::chrono::milliseconds(0)) return;
    const ssize_t count = WriteWithin(fd_, bytes, left);
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      last_taken = Clock::now();
    } else if (count == 0 || errno != EINTR) {
      // EAGAIN ends it too, as this write already had all the patience left.
      return;
    }
  }
}

}  // namespace tavrin::platform
