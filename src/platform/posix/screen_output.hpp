#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "platform/posix/file_descriptor.hpp"

namespace tavrin::platform {

// Where the screen's bytes go. Writes never block, so that a terminal that
// stops reading (Ctrl+S on a multiplexer, a stalled network link) cannot hold
// the program: every wait for room also watches for signals. A terminal is
// opened once more for that, non-blocking, as the descriptor the program was
// given shares its flags with the shell; only where that cannot be done (a
// pipe, a file, a terminal that does not open again by its name) is that
// descriptor made non-blocking, and just for as long as a write lasts.
class ScreenOutput {
 public:
  enum class Outcome { kWritten, kInterrupted, kFailed };
  struct Result {
    Outcome outcome = Outcome::kWritten;
    std::size_t written = 0;
    int error = 0;  // for kFailed
  };

  explicit ScreenOutput(int screen_fd);

  // Writes `bytes`, waiting for room as long as it takes, unless `wake_fd`
  // turns readable first; then gives kInterrupted with what went out so far.
  Result Write(std::string_view bytes, int wake_fd) const;
  // Writes what the screen takes before it has taken nothing for `patience`;
  // for the way out, which must not wait on a terminal that never drains.
  void WriteBestEffort(std::string_view bytes, std::chrono::milliseconds patience) const;

 private:
  FileDescriptor own_;
  int fd_;
};

}  // namespace tavrin::platform
