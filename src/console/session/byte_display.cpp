#include "console/session/byte_display.hpp"

#include <algorithm>

#include "console/render/control_sequences.hpp"

namespace tavrin::console {
namespace {

constexpr std::string_view kEnterNoticeScreen = "\x1b[?1049h";
constexpr std::string_view kLeaveNoticeScreen = "\x1b[?1049l";
// The notice is drawn in plain ASCII with the cursor hidden.
constexpr std::string_view kPlainHidden = "\x1b(B\x1b[0m\x1b[?25l";
constexpr std::string_view kPlainShown = "\x1b(B\x1b[0m\x1b[?25h";

std::string CursorTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace

ByteDisplay::ByteDisplay(TerminalDevice& device, TerminalShape shape)
    : device_(device), renderer_(shape) {
  device_.PrepareFaultHandBack(FaultHandBack());
}

DeviceEvents ByteDisplay::Show(const Screen& screen) {
  std::string bytes;
  renderer_.Render(screen, bytes);
  cursor_ = Position{screen.Cursor().row, std::min(screen.Cursor().col, Screen::kCols)};
  return Send(bytes);
}

DeviceEvents ByteDisplay::ShowNotice(const PlainFrame& frame) {
  std::string bytes(notice_shown_ ? "" : kEnterNoticeScreen);
  renderer_.Invalidate();
  bytes += kPlainHidden;
  // Erased within the program's 80 columns only, should the terminal have no
  // alternate screen.
  for (int row = 1; row <= frame.rows; ++row) {
    bytes += CursorTo(row, 1) + "\x1b[" + std::to_string(Screen::kCols) + "X";
  }
  for (std::size_t i = 0; i < frame.lines.size(); ++i) {
    bytes += CursorTo(static_cast<int>(i) + 1, 1) + frame.lines[i];
  }
  notice_shown_ = true;
  return Send(bytes);
}

DeviceEvents ByteDisplay::LeaveNotice() {
  notice_shown_ = false;
  return Send(kLeaveNoticeScreen);
}

// Ctrl+Z cannot stop the program, as it arrives as a key; a stop sent from
// outside still gets the terminal back in a usable state first.
void ByteDisplay::Suspend(const Screen* shown) {
  if (shown || notice_shown_) SendBounded(GiveBackBytes(shown ? *shown : Screen{}));
  notice_shown_ = false;
  // Whoever has the terminal meanwhile may change what it shows.
  renderer_.Invalidate();
  device_.PrepareFaultHandBack(FaultHandBack());
}

void ByteDisplay::GiveBack(const Screen& screen) {
  // Nobody is left to tell of a failure, and nothing may wait long.
  SendBounded(GiveBackBytes(screen));
}

// Out of the notice to what the terminal showed before, as it was, or the
// last screen with its cursor.
std::string ByteDisplay::GiveBackBytes(const Screen& screen) {
  std::string bytes;
  if (notice_shown_) {
    bytes += kLeaveNoticeScreen;
    bytes += kPlainShown;
  } else {
    renderer_.Finish(screen, bytes);
  }
  return bytes;
}

// The notice left, the scroll region, the character set and the attributes
// plain, and the cursor shown where the last screen put it; what the screen
// shows stays as it is.
std::string ByteDisplay::FaultHandBack() const {
  std::string bytes;
  if (notice_shown_) {
    bytes += kLeaveNoticeScreen;
  } else if (cursor_) {
    // Resetting the region homes the cursor, which is then placed.
    bytes += sequences::kResetScrollRegion;
    AppendCursorPosition(*cursor_, bytes);
  }
  bytes += kPlainShown;
  return bytes;
}

// What ends the program ends it even while the terminal takes no bytes; any
// other event waits for the session's next look.
DeviceEvents ByteDisplay::Send(std::string_view bytes) {
  DeviceEvents events;
  while (!bytes.empty() && !events.end) {
    const TerminalDevice::WriteResult result = device_.Write(bytes, std::nullopt);
    bytes.remove_prefix(result.written);
    events |= result.events;
  }
  device_.PrepareFaultHandBack(FaultHandBack());
  return events;
}

void ByteDisplay::SendBounded(std::string_view bytes) {
  if (!bytes.empty()) device_.Write(bytes, TerminalDevice::Clock::now() + kGiveBackPatience);
}

}  // namespace tavrin::console
