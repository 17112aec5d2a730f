#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "platform/posix/file_descriptor.hpp"

namespace tavrin::platform {

// Where the screen's bytes go. A terminal is opened once more, for writes
// that never block, so that one that stops reading (Ctrl+S on a multiplexer,
// a stalled network link) cannot hold the program: every wait for room also
// watches for signals. The descriptor the program was given keeps its flags,
// which it shares with the shell; should the terminal not open again by its
// name, the bytes go there and wait as that descriptor does.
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
