#include "console/terminal_session.hpp"

#include <algorithm>
#include <utility>

#include "console/control_sequences.hpp"
#include "console/key_text.hpp"
#include "console/size_notice.hpp"
#include "console/terminal_shape.hpp"

namespace tavrin::console {
namespace {

constexpr std::string_view kAskCursor = "\x1b[6n";

// The notice goes on the alternate screen, which keeps what the terminal
// showed; it is drawn in plain ASCII with the cursor hidden.
constexpr std::string_view kEnterNoticeScreen = "\x1b[?1049h";
constexpr std::string_view kLeaveNoticeScreen = "\x1b[?1049l";
constexpr std::string_view kPlainHidden = "\x1b(B\x1b[0m\x1b[?25l";
constexpr std::string_view kPlainShown = "\x1b(B\x1b[0m\x1b[?25h";

// A pseudo-terminal nobody has sized reports 0 x 0: that one is taken to fit.
bool Reported(TerminalSize size) {
  return size.rows > 0 && size.cols > 0;
}

// A terminal that reports no size, or a smaller one that cannot show the
// notice, is drawn on as if it were 80 x 25.
TerminalShape ShapeOf(TerminalSize size, bool utf8) {
  return {std::max(size.rows, Screen::kRows), std::max(size.cols, Screen::kCols), utf8};
}

std::string CursorTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

TerminalDevice::Deadline Earlier(TerminalDevice::Deadline a, TerminalDevice::Deadline b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// What gives a terminal of bytes back: out of the notice to what it showed
// before, as it was, or the last screen with its cursor.
std::string GiveBackBytesOf(Renderer& renderer, bool notice_shown, const Screen& screen) {
  std::string bytes;
  if (notice_shown) {
    bytes += kLeaveNoticeScreen;
    bytes += kPlainShown;
  } else {
    renderer.Finish(screen, bytes);
  }
  return bytes;
}

}  // namespace

TerminalSession::TerminalSession(TerminalDevice& device)
    : device_(device),
      size_(device.Size().value_or(TerminalSize{})),
      renderer_(ShapeOf(size_, device.SpeaksUtf8())),
      keys_(device.SpeaksUtf8()) {}

TerminalSession::~TerminalSession() {
  GiveBack(shown_.value_or(Screen(start_cursor_)));
}

bool TerminalSession::IsInteractive() const {
  return device_.KeyboardIsTerminal() && device_.ScreenIsTerminal();
}

std::optional<std::string> TerminalSession::Start() {
  if (IsInteractive() && TooSmall()) {
    ShowNotice();
    for (;;) {
      TakeEvents();
      if (!notice_) break;
      while (const std::optional<Key> key = keys_.Take()) {
        if (LeavesSizeNotice(*key)) return SizeProblem(size_);
      }
      pending_ |=
          device_.Await(keys_, WakeBy(keys_.EscapeDeadline()), TerminalDevice::Waiting::kForKeys);
      keys_.ExpireIfDue(Clock::now());
    }
    // Keys typed at the notice were meant for it, not for the program.
    keys_.Clear();
  }
  if (const std::optional<Position> known = device_.KnownCursor()) {
    start_cursor_ = *known;
  } else if (IsInteractive()) {
    // The answer comes back on the keyboard, so asking makes sense only when
    // both sides are the terminal.
    start_cursor_ = AskCursor();
  }
  return std::nullopt;
}

// Events while the question waits are left for the first wait of the program;
// here they only cut a wait short.
Position TerminalSession::AskCursor() {
  const TerminalDevice::WriteResult asked = device_.Write(kAskCursor, std::nullopt);
  pending_ |= asked.events;
  if (asked.written < kAskCursor.size()) return {1, 1};
  keys_.Decoder().ExpectCursorReport();
  const Clock::time_point deadline = Clock::now() + kCursorReplyTimeout;
  std::optional<Position> report;
  while (!(report = keys_.Decoder().TakeCursorReport()) && Clock::now() < deadline) {
    const DeviceEvents events = device_.Await(keys_, deadline, TerminalDevice::Waiting::kForKeys);
    pending_ |= events;
    if (events.end) break;
  }
  keys_.Decoder().StopExpectingCursorReport();
  if (!report) return {1, 1};
  return {std::clamp(report->row, 1, Screen::kRows), std::clamp(report->col, 1, Screen::kCols)};
}

void TerminalSession::Present(const Screen& screen) {
  TakeEvents();
  shown_ = screen;
  // The notice stays until the terminal is large enough for the screen again.
  if (!notice_) Show(screen);
  if (!device_.Cells()) device_.KeepHandBack(GiveBackBytes());
}

Text TerminalSession::ReadKey() {
  return TakeKey(KeyReading::kRead);
}

Text TerminalSession::PollKey() {
  // Redirected input always has a next byte, or ends.
  if (!device_.KeyboardIsTerminal()) return TakeKey(KeyReading::kPoll);
  // No repaint here: that would wait on a slow terminal. The next wait does it.
  TakeEvents();
  pending_ |= device_.Await(keys_, Clock::now(), TerminalDevice::Waiting::kForKeys);
  keys_.ExpireIfDue(Clock::now());
  ThrowIfEnded();
  if (notice_) return {};
  while (const std::optional<Key> key = keys_.Take()) {
    if (*key != kCtrlBreak) return KeyText(*key, KeyReading::kPoll);
  }
  return {};
}

Text TerminalSession::TakeKey(KeyReading reading) {
  for (;;) {
    TakeEventsAndRepaint();
    if (!notice_) {
      while (const std::optional<Key> key = keys_.Take()) {
        if (reading == KeyReading::kRead || *key != kCtrlBreak) return KeyText(*key, reading);
      }
    }
    pending_ |=
        device_.Await(keys_, WakeBy(keys_.EscapeDeadline()), TerminalDevice::Waiting::kForKeys);
    keys_.ExpireIfDue(Clock::now());
  }
}

void TerminalSession::Pause(std::chrono::milliseconds duration) {
  const Clock::time_point deadline = Clock::now() + duration;
  for (;;) {
    TakeEventsAndRepaint();
    if (Clock::now() >= deadline) return;
    pending_ |= device_.Await(keys_, WakeBy(deadline), TerminalDevice::Waiting::kForTime);
  }
}

void TerminalSession::GiveBack(const Screen& screen) {
  if (given_back_) return;
  given_back_ = true;
  // A terminal that was never drawn on is left as it is.
  if (!shown_ && !notice_) {
    device_.RestoreSettings();
    return;
  }
  if (CellDisplay* cells = device_.Cells()) {
    // A console has no screen of its own for the notice: it stays.
    if (!notice_) cells->Draw(screen);
  } else {
    // Nobody is left to tell of a failure, and nothing may wait long.
    SendBounded(GiveBackBytesOf(renderer_, notice_.has_value(), screen));
  }
  device_.RestoreSettings();
}

std::string TerminalSession::GiveBackBytes() const {
  std::string bytes;
  if (notice_) {
    bytes += kLeaveNoticeScreen;
  } else if (shown_) {
    // Resetting the region homes the cursor, which is then placed.
    bytes += sequences::kResetScrollRegion;
    AppendCursorPosition({shown_->Cursor().row, std::min(shown_->Cursor().col, Screen::kCols)},
                         bytes);
  }
  bytes += kPlainShown;
  return bytes;
}

void TerminalSession::ThrowIfEnded() {
  if (!pending_.end) return;
  const ProgramEnd end = *pending_.end;
  pending_ = {};
  throw end;
}

void TerminalSession::TakeEvents() {
  DeviceEvents events = std::exchange(pending_, {});
  events |= device_.TakeEvents(keys_);
  for (;;) {
    if (events.end) throw *events.end;
    if (!events.stop) break;
    Stop();
    events.stop = false;
    events |= device_.TakeEvents(keys_);
  }
  if (events.reshaped) {
    CheckSize();
  } else {
    RecheckSizeWhileTooSmall();
  }
}

void TerminalSession::TakeEventsAndRepaint() {
  TakeEvents();
  if (repaint_due_ && shown_ && !notice_) Show(*shown_);
}

// The size is read again after a resize or a stop: the screen is drawn on the
// new size, or gives way to the notice while the terminal is too small.
void TerminalSession::CheckSize() {
  repaint_due_ = true;
  if (!device_.ScreenIsTerminal()) {
    renderer_.Invalidate();
    return;
  }
  if (const std::optional<TerminalSize> found = device_.Size()) size_ = *found;
  if (IsInteractive() && TooSmall()) {
    ShowNotice();
    return;
  }
  LeaveNotice();
  renderer_.Reshape(ShapeOf(size_, device_.SpeaksUtf8()));
}

// For a terminal that does not tell of every change of its size.
void TerminalSession::RecheckSizeWhileTooSmall() {
  if (!notice_ || !device_.SizeRecheck()) return;
  const std::optional<TerminalSize> found = device_.Size();
  if (found && *found != size_) CheckSize();
}

bool TerminalSession::TooSmall() const {
  return Reported(size_) && SizeNotice(size_).has_value();
}

void TerminalSession::ShowNotice() {
  PlainFrame frame{std::min(size_.rows, Screen::kRows), std::min(size_.cols, Screen::kCols),
                   SizeNotice(size_).value_or(std::vector<std::string>{})};
  if (CellDisplay* cells = device_.Cells()) {
    cells->Draw(frame);
    notice_ = std::move(frame);
    return;
  }
  std::string bytes(notice_ ? "" : kEnterNoticeScreen);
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
  notice_ = std::move(frame);
  Send(bytes);
}

void TerminalSession::LeaveNotice() {
  if (!notice_) return;
  notice_.reset();
  // A console draws the whole screen again by itself after a frame.
  if (!device_.Cells()) Send(kLeaveNoticeScreen);
}

void TerminalSession::Show(const Screen& screen) {
  repaint_due_ = false;
  if (CellDisplay* cells = device_.Cells()) {
    cells->Draw(screen);
    return;
  }
  std::string bytes;
  renderer_.Render(screen, bytes);
  Send(bytes);
}

// Ctrl+Z cannot stop the program, as it arrives as a key; a stop sent from
// outside still gets the terminal back in a usable state first.
void TerminalSession::Stop() {
  if (!device_.Cells() && (shown_ || notice_)) {
    SendBounded(GiveBackBytesOf(renderer_, notice_.has_value(), shown_.value_or(Screen{})));
  }
  notice_.reset();
  device_.StopUntilContinued();
  // Continued: whoever had the terminal meanwhile may have changed both its
  // settings and what it shows, and its size.
  renderer_.Invalidate();
  if (IsInteractive()) CheckSize();
  repaint_due_ = true;
}

void TerminalSession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const TerminalDevice::WriteResult result = device_.Write(bytes, std::nullopt);
    bytes.remove_prefix(result.written);
    pending_ |= result.events;
    // What ends the program ends it even while the terminal takes no bytes;
    // any other event waits for the next look.
    ThrowIfEnded();
  }
}

void TerminalSession::SendBounded(std::string_view bytes) {
  if (!bytes.empty()) device_.Write(bytes, Clock::now() + kGiveBackPatience);
}

// While the notice shows on a terminal that does not tell of its size, the
// wait ends in time to look at it again.
TerminalDevice::Deadline TerminalSession::WakeBy(TerminalDevice::Deadline deadline) const {
  const std::optional<std::chrono::milliseconds> recheck = device_.SizeRecheck();
  if (!notice_ || !recheck) return deadline;
  return Earlier(deadline, Clock::now() + *recheck);
}

}  // namespace tavrin::console
