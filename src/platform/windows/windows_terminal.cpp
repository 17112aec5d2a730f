#include "platform/windows/windows_terminal.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "console/keys/scan_codes.hpp"

namespace tavrin::platform {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

DWORD MillisecondsUntil(console::TerminalDevice::Deadline deadline) {
  if (!deadline) return INFINITE;
  // Rounded up, so that 0.4 ms left waits 1 ms instead of waking before the deadline.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  // A passed deadline polls without waiting, and the cap keeps a distant one below INFINITE.
  return left.count() <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left.count(), 1 << 30));
}

// Ctrl+Break is code 0 to a waiting read and nothing to a poll.
constexpr console::Key kCtrlBreak{0, console::scan::kReadsOnly};

console::DeviceEvents Closed() {
  console::DeviceEvents events;
  events.end = console::ProgramEnd{WindowsTerminal::kClosedStatus, 0};
  return events;
}

}  // namespace

WindowsTerminal::WindowsTerminal(HANDLE input, HANDLE output) : input_(input), output_(output) {
  if (IsConsole(input_)) keyboard_.emplace(input_);
  if (IsConsole(output_)) {
    screen_.emplace(output_);
    cells_.emplace(*screen_, screen_->Found());
  }
}

console::DeviceFacts WindowsTerminal::Facts() {
  console::DeviceFacts facts;
  facts.keyboard_is_terminal = keyboard_.has_value();
  facts.screen_is_terminal = screen_.has_value();
  // Redirected output gets the box drawing in UTF-8; keys never go through
  // the decoder, so the character set does not matter for them.
  facts.speaks_utf8 = true;
  facts.size_recheck = kSizeRecheck;
  facts.known_cursor = screen_ ? screen_->StartCursor() : console::Position{1, 1};
  facts.cells = cells_ ? &*cells_ : nullptr;
  return facts;
}

std::optional<console::TerminalSize> WindowsTerminal::Size() {
  if (!screen_) return std::nullopt;
  return screen_->Window();
}

WindowsTerminal::WriteResult WindowsTerminal::Write(std::string_view bytes, Deadline) {
  WriteResult result;
  while (result.written < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(output_, bytes.data() + result.written,
                   static_cast<DWORD>(bytes.size() - result.written), &written, nullptr) ||
        written == 0) {
      result.events.end = console::ProgramEnd{1, 0};
      return result;
    }
    result.written += written;
  }
  return result;
}

console::DeviceEvents WindowsTerminal::TakeEvents(console::KeyQueue& keys) {
  control_.Acknowledge();
  if (control_.Closing()) return Closed();
  // A Ctrl+C that came as an event is the key it is everywhere else.
  for (unsigned presses = control_.TakeInterrupts(); presses > 0; --presses) keys.Push({3, 0});
  for (unsigned breaks = control_.TakeBreaks(); breaks > 0; --breaks) keys.Push(kCtrlBreak);
  return {};
}

console::DeviceEvents WindowsTerminal::Await(console::KeyQueue& keys, Deadline deadline,
                                             Waiting waiting) {
  if (!keyboard_) {
    // This read blocks until bytes or the end of input come, whatever the deadline.
    if (waiting == Waiting::kForKeys) return ReadBytes(keys);
    // The wake-up stays set after the wait, so until TakeEvents clears it the next wait returns at
    // once.
    WaitForSingleObject(control_.WakeHandle(), MillisecondsUntil(deadline));
    return {};
  }
  const std::array<HANDLE, 2> handles = {control_.WakeHandle(), keyboard_->WaitHandle()};
  const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                             FALSE, MillisecondsUntil(deadline));
  if (woken == WAIT_FAILED) return Closed();
  // Also reached after a timeout or a control event; the latter is left for TakeEvents to report.
  return ReadConsoleKeys(keys);
}

void WindowsTerminal::RestoreSettings() {
  if (screen_) screen_->Restore();
  if (keyboard_) keyboard_->Restore();
}

console::DeviceEvents WindowsTerminal::ReadConsoleKeys(console::KeyQueue& keys) {
  const ConsoleKeyboard::Outcome outcome = keyboard_->ReadWaiting(keys);
  // A console that can no longer be read has gone away with its window.
  if (outcome.failed) return Closed();
  console::DeviceEvents events;
  if (outcome.resized && screen_) {
    screen_->Resized();
    events.reshaped = true;
  }
  return events;
}

console::DeviceEvents WindowsTerminal::ReadBytes(console::KeyQueue& keys) {
  std::array<unsigned char, 4096> buffer{};
  DWORD got = 0;
  // The end of a file, a pipe whose writer has gone, or a handle that was
  // never there: no key can come any more.
  if (!ReadFile(input_, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) ||
      got == 0) {
    console::DeviceEvents events;
    events.end = console::ProgramEnd{0, 0};
    return events;
  }
  keys.PushBytes(std::span<const unsigned char>(buffer.data(), got));
  return {};
}

}  // namespace tavrin::platform
