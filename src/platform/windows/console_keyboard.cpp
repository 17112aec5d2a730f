#include "platform/windows/console_keyboard.hpp"

#include <array>
#include <optional>

#include "platform/windows/key_event.hpp"

namespace tavrin::platform {
namespace {

constexpr DWORD kRecordsPerRead = 128;

}  // namespace

ConsoleKeyboard::ConsoleKeyboard(HANDLE input) : input_(input) {
  // Without ENABLE_PROCESSED_INPUT, Ctrl+C is a key record; without the line
  // and echo modes, each key comes as it is pressed and nothing is shown.
  // Quick Edit goes off (extended flags without it): a click or a drag in the
  // window would otherwise select text and hold the game's output meanwhile.
  if (GetConsoleMode(input_, &found_mode_)) {
    mode_set_ = SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS) != 0;
  }
}

void ConsoleKeyboard::Restore() {
  // The extended flags make the Quick Edit and insert bits found count again.
  if (mode_set_) SetConsoleMode(input_, found_mode_ | ENABLE_EXTENDED_FLAGS);
  mode_set_ = false;
}

ConsoleKeyboard::Outcome ConsoleKeyboard::ReadWaiting(console::KeyQueue& keys) {
  Outcome outcome;
  std::array<INPUT_RECORD, kRecordsPerRead> records{};
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) {
      outcome.failed = true;
      return outcome;
    }
    if (waiting == 0) return outcome;
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records.data(), kRecordsPerRead, &got) || got == 0) {
      outcome.failed = true;
      return outcome;
    }
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) outcome.resized = true;
      if (record.EventType != KEY_EVENT) continue;
      const std::optional<console::Key> key = KeyOfEvent(record.Event.KeyEvent);
      if (!key) continue;
      // A key held down comes as one record with a count.
      const WORD presses =
          record.Event.KeyEvent.wRepeatCount == 0 ? WORD{1} : record.Event.KeyEvent.wRepeatCount;
      for (WORD press = 0; press < presses; ++press) keys.Push(*key);
    }
  }
}

}  // namespace tavrin::platform
