#include "platform/windows/windows_terminal.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "console/key_text.hpp"
#include "console/size_notice.hpp"

namespace tavrin::platform {
namespace {

// Ctrl+Break among the keys: code 0 to ReadKey, nothing to PollKey. No key of a
// PC keyboard has this code.
constexpr console::Key kCtrlBreak{0, 0xFF};
constexpr console::Key kCtrlC{3, 0};

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

DWORD MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left.count(), 1 << 30));
}

}  // namespace

WindowsTerminal::WindowsTerminal(HANDLE input, HANDLE output)
    : input_(input),
      output_(output),
      keyboard_is_console_(IsConsole(input)),
      screen_is_console_(IsConsole(output)) {
  if (keyboard_is_console_) keyboard_.emplace(input_);
  if (screen_is_console_) {
    screen_.emplace(output_);
  } else {
    renderer_.emplace(console::TerminalShape{console::Screen::kRows, console::Screen::kCols, true});
  }
}

WindowsTerminal::~WindowsTerminal() {
  if (shown_) HandBack(*shown_);
  if (keyboard_) keyboard_->Restore();
}

std::optional<std::string> WindowsTerminal::AwaitRoom() {
  if (!screen_ || screen_->HasRoom()) return std::nullopt;
  if (!keyboard_) return console::SizeProblem(screen_->Window());
  screen_->ShowNotice();
  for (;;) {
    // Resizes and keys alike end the wait; the keys typed meanwhile are kept
    // for the game, all but the one that gives up.
    AwaitEvents(INFINITE);
    Attend();
    if (screen_->HasRoom()) return std::nullopt;
    screen_->ShowNotice();
    for (const console::Key& key : keys_.Waiting()) {
      if (console::LeavesSizeNotice(key)) return console::SizeProblem(screen_->Window());
    }
  }
}

console::Position WindowsTerminal::StartCursor() const {
  return screen_ ? screen_->StartCursor() : console::Position{1, 1};
}

void WindowsTerminal::Present(const console::Screen& screen) {
  Attend();
  shown_ = screen;
  if (screen_) {
    screen_->Present(screen);
    return;
  }
  std::string bytes;
  renderer_->Render(screen, bytes);
  Send(bytes);
}

console::Text WindowsTerminal::ReadKey() {
  for (;;) {
    Attend();
    if (const std::optional<console::Key> key = keys_.Take()) {
      return console::KeyText(*key, console::KeyReading::kRead);
    }
    AwaitKey();
  }
}

console::Text WindowsTerminal::PollKey() {
  // Redirected input always has a next byte, or ends.
  if (!keyboard_) return ReadKey();
  Attend();
  ReadConsoleKeys();
  for (;;) {
    const std::optional<console::Key> key = keys_.Take();
    if (!key) return {};
    if (*key != kCtrlBreak) return console::KeyText(*key, console::KeyReading::kPoll);
  }
}

void WindowsTerminal::Pause(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  for (;;) {
    Attend();
    const DWORD left = MillisecondsUntil(deadline);
    if (left == 0) return;
    AwaitEvents(left);
  }
}

void WindowsTerminal::HandBack(const console::Screen& screen) {
  if (handed_back_) return;
  handed_back_ = true;
  if (screen_) {
    screen_->HandBack(screen);
  } else {
    std::string bytes;
    renderer_->Finish(screen, bytes);
    DWORD written = 0;
    // Nobody is left to tell of a failure.
    WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  if (keyboard_) keyboard_->Restore();
}

void WindowsTerminal::Attend() {
  control_.Acknowledge();
  if (control_.Closing()) throw console::ProcessEnd{kClosedStatus, 0};
  for (unsigned presses = control_.TakeInterrupts(); presses > 0; --presses) keys_.Push(kCtrlC);
  for (unsigned breaks = control_.TakeBreaks(); breaks > 0; --breaks) keys_.Push(kCtrlBreak);
}

// Until at least one more key or event has come.
void WindowsTerminal::AwaitKey() {
  if (keyboard_) {
    AwaitEvents(INFINITE);
  } else {
    ReadBytes();
  }
}

void WindowsTerminal::AwaitEvents(DWORD timeout_ms) {
  if (!keyboard_) {
    WaitForSingleObject(control_.WakeHandle(), timeout_ms);
    return;
  }
  const bool too_small = screen_ && screen_->ShowsNotice();
  if (too_small) timeout_ms = std::min(timeout_ms, kSizeRecheckMs);
  const std::array<HANDLE, 2> handles = {control_.WakeHandle(), keyboard_->WaitHandle()};
  const DWORD woken =
      WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout_ms);
  if (woken == WAIT_FAILED) throw console::ProcessEnd{kClosedStatus, 0};
  if (woken == WAIT_OBJECT_0 + 1) ReadConsoleKeys();
  if (too_small && screen_->ShowsNotice() && screen_->HasRoom() && shown_ && !handed_back_) {
    screen_->Present(*shown_);
  }
}

void WindowsTerminal::ReadConsoleKeys() {
  const ConsoleKeyboard::Outcome outcome = keyboard_->ReadWaiting(keys_);
  // A console that can no longer be read has gone away with its window.
  if (outcome.failed) throw console::ProcessEnd{kClosedStatus, 0};
  if (outcome.resized && screen_) {
    screen_->Resized();
    if (shown_ && !handed_back_) screen_->Present(*shown_);
  }
}

void WindowsTerminal::ReadBytes() {
  std::array<unsigned char, 4096> buffer{};
  DWORD got = 0;
  // The end of a file, a pipe whose writer has gone, or a handle that was
  // never there: no key can come any more.
  if (!ReadFile(input_, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) ||
      got == 0) {
    throw console::ProcessEnd{0, 0};
  }
  keys_.PushBytes(std::span<const unsigned char>(buffer.data(), got));
}

void WindowsTerminal::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(output_, bytes.data() + sent, static_cast<DWORD>(bytes.size() - sent), &written,
                   nullptr) ||
        written == 0) {
      throw console::ProcessEnd{1, 0};
    }
    sent += written;
  }
}

}  // namespace tavrin::platform
