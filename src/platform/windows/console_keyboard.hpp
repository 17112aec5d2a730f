#pragma once

#include "console/keys/key_queue.hpp"
#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {

// The console's input taken over for the game: key records one at a time,
// without echo or line editing, Ctrl+C as a key, Quick Edit off, and the
// window's size changes reported. The mode it found is restored when it goes.
class ConsoleKeyboard {
 public:
  explicit ConsoleKeyboard(HANDLE input);
  ~ConsoleKeyboard() { Restore(); }
  ConsoleKeyboard(const ConsoleKeyboard&) = delete;
  ConsoleKeyboard& operator=(const ConsoleKeyboard&) = delete;

  void Restore();
  // Signalled while records wait to be read.
  HANDLE WaitHandle() const { return input_; }

  struct Outcome {
    bool resized = false;  // the window's buffer changed its size
    bool failed = false;   // the console can no longer be read
  };
  // Reads every record waiting, without waiting itself, and appends the key
  // presses among them to `keys`.
  Outcome ReadWaiting(console::KeyQueue& keys);

 private:
  HANDLE input_;
  DWORD found_mode_ = 0;
  bool mode_set_ = false;
};

}  // namespace tavrin::platform
