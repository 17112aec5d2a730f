#include "console/session/terminal_session.hpp"

#include <algorithm>
#include <utility>

#include "console/keys/key_text.hpp"
#include "console/render/terminal_shape.hpp"
#include "console/session/size_notice.hpp"

namespace tavrin::console {
namespace {

constexpr std::string_view kAskCursor = "\x1b[6n";

// A pseudo-terminal nobody has sized reports 0 x 0: that one is taken to fit.
bool Reported(TerminalSize size) {
  return size.rows > 0 && size.cols > 0;
}

// A terminal that reports no size, or a smaller one that cannot show the
// notice, is drawn on as if it were 80 x 25.
TerminalShape ShapeOf(TerminalSize size, bool utf8) {
  return {std::max(size.rows, Screen::kRows), std::max(size.cols, Screen::kCols), utf8};
}

TerminalDevice::Deadline Earlier(TerminalDevice::Deadline a, TerminalDevice::Deadline b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// A device of bytes is drawn on by the session; one of cells has a display
// of its own.
std::optional<ByteDisplay> BytesUnlessCells(TerminalDevice& device, const DeviceFacts& facts,
                                            TerminalSize size) {
  if (facts.cells) return std::nullopt;
  return std::optional<ByteDisplay>(std::in_place, device, ShapeOf(size, facts.speaks_utf8));
}

}  // namespace

TerminalSession::TerminalSession(TerminalDevice& device)
    : device_(device),
      facts_(device.Facts()),
      size_(device.Size().value_or(TerminalSize{})),
      bytes_(BytesUnlessCells(device, facts_, size_)),
      display_(facts_.cells ? *facts_.cells : *bytes_),
      keys_(facts_.speaks_utf8) {}

TerminalSession::~TerminalSession() {
  GiveBack(shown_.value_or(Screen(start_cursor_)));
}

bool TerminalSession::IsInteractive() const {
  return facts_.keyboard_is_terminal && facts_.screen_is_terminal;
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
  if (const std::optional<Position> known = facts_.known_cursor) {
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
}

Text TerminalSession::ReadKey() {
  return TakeKey(KeyReading::kRead);
}

Text TerminalSession::PollKey() {
  // Redirected input always has a next byte, or ends.
  if (!facts_.keyboard_is_terminal) return TakeKey(KeyReading::kPoll);
  // No repaint here: that would wait on a slow terminal. The next wait does it.
  TakeEvents();
  pending_ |= device_.Await(keys_, Clock::now(), TerminalDevice::Waiting::kForKeys);
  keys_.ExpireIfDue(Clock::now());
  ThrowIfEnded();
  if (notice_) return {};
  while (const std::optional<Key> key = keys_.Take()) {
    Text text = KeyText(*key, KeyReading::kPoll);
    if (!text.empty()) return text;
  }
  return {};
}

Text TerminalSession::TakeKey(KeyReading reading) {
  for (;;) {
    TakeEventsAndRepaint();
    if (!notice_) {
      while (const std::optional<Key> key = keys_.Take()) {
        Text text = KeyText(*key, reading);
        if (!text.empty()) return text;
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
  if (shown_ || notice_) display_.GiveBack(screen);
  device_.RestoreSettings();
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
  if (!facts_.screen_is_terminal) {
    display_.Reshape(ShapeOf(size_, facts_.speaks_utf8));
    return;
  }
  if (const std::optional<TerminalSize> found = device_.Size()) size_ = *found;
  if (IsInteractive() && TooSmall()) {
    ShowNotice();
    return;
  }
  LeaveNotice();
  display_.Reshape(ShapeOf(size_, facts_.speaks_utf8));
}

// For a terminal that does not tell of every change of its size.
void TerminalSession::RecheckSizeWhileTooSmall() {
  if (!notice_ || !facts_.size_recheck) return;
  const std::optional<TerminalSize> found = device_.Size();
  if (found && *found != size_) CheckSize();
}

bool TerminalSession::TooSmall() const {
  return Reported(size_) && SizeNotice(size_).has_value();
}

void TerminalSession::ShowNotice() {
  PlainFrame frame{std::min(size_.rows, Screen::kRows), std::min(size_.cols, Screen::kCols),
                   SizeNotice(size_).value_or(std::vector<std::string>{})};
  const DeviceEvents events = display_.ShowNotice(frame);
  notice_ = std::move(frame);
  Absorb(events);
}

void TerminalSession::LeaveNotice() {
  if (!notice_) return;
  notice_.reset();
  Absorb(display_.LeaveNotice());
}

void TerminalSession::Show(const Screen& screen) {
  repaint_due_ = false;
  Absorb(display_.Show(screen));
}

void TerminalSession::Stop() {
  display_.Suspend(shown_ ? &*shown_ : nullptr);
  notice_.reset();
  device_.StopUntilContinued();
  // Continued: whoever had the terminal meanwhile may have changed both its
  // settings and what it shows, and its size.
  if (IsInteractive()) CheckSize();
  repaint_due_ = true;
}

// What ends the program ends it at once; any other event of a drawing waits
// for the next look.
void TerminalSession::Absorb(const DeviceEvents& events) {
  pending_ |= events;
  ThrowIfEnded();
}

// While the notice shows on a terminal that does not tell of its size, the
// wait ends in time to look at it again.
TerminalDevice::Deadline TerminalSession::WakeBy(TerminalDevice::Deadline deadline) const {
  const std::optional<std::chrono::milliseconds> recheck = facts_.size_recheck;
  if (!notice_ || !recheck) return deadline;
  return Earlier(deadline, Clock::now() + *recheck);
}

}  // namespace tavrin::console
