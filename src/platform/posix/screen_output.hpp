#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "platform/posix/file_descriptor.hpp"

namespace tavrin::platform {

// Where the screen's bytes go. No write can hold the program for good on a
// terminal that stops reading (Ctrl+S on a multiplexer, a stalled network
// link): every wait for room also watches for signals. A terminal is opened
// once more for that, non-blocking, as the descriptor the program was given
// shares its flags with the shell. Where that cannot be done (a pipe, a file,
// a terminal that does not open again by its name, as after su), the given
// descriptor is written as it is, blocking: the wait for room is select(),
// and a write that finds less room than it needs is cut short by a timer, so
// that nothing of the descriptor is changed that a SIGKILL could leave behind.
class ScreenOutput {
 public:
  enum class Outcome { kWritten, kInterrupted, kFailed };
  struct Result {
    Outcome outcome = Outcome::kWritten;
    std::size_t written = 0;
    int error = 0;  // for kFailed
  };

  // How long one write to a shared descriptor may wait for room before the
  // signals are looked at again.
  static constexpr std::chrono::milliseconds kSharedWriteSlice{50};

  explicit ScreenOutput(int screen_fd);

  // Writes `bytes`, waiting for room as long as it takes, unless `wake_fd`
  // turns readable first; then gives kInterrupted with what went out so far.
  Result Write(std::string_view bytes, int wake_fd) const;
  // Writes what the screen takes before it has taken nothing for `patience`;
  // for the way out, which must not wait on a terminal that never drains.
  void WriteBestEffort(std::string_view bytes, std::chrono::milliseconds patience) const;
  // Writes what the screen takes before `deadline`, of the monotonic clock.
  // Async-signal-safe, for the way out after a fault: select() and write()
  // alone, no timer.
  void WriteBefore(std::string_view bytes, std::chrono::steady_clock::time_point deadline) const;

  // The descriptor written; it blocks when Shared().
  int Fd() const { return fd_; }
  bool Shared() const { return !own_.IsOpen(); }

 private:
  Result WriteShared(std::string_view bytes, int wake_fd) const;
  void WriteSharedBestEffort(std::string_view bytes, std::chrono::milliseconds patience) const;

  FileDescriptor own_;
  int fd_;
};

}  // namespace tavrin::platform
