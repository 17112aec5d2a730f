#pragma once

#include <chrono>
#include <optional>
#include <span>

namespace tavrin::platform {

// A descriptor to wait for, and after the wait whether it is ready.
struct Watch {
  int fd = -1;           // a negative one is left out
  bool writing = false;  // room to write, rather than bytes to read
  bool ready = false;
};

// Waits until one of `watches` is ready or `timeout` has passed (without one,
// for as long as it takes). Built on select(), as poll() does not wait on a
// terminal everywhere (macOS). A signal cuts the wait short with nothing
// ready. False when the wait itself failed; errno tells why.
bool AwaitReady(std::span<Watch> watches, std::optional<std::chrono::milliseconds> timeout);

}  // namespace tavrin::platform
