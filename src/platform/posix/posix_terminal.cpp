#include "platform/posix/posix_terminal.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>

#include "platform/posix/ready_wait.hpp"
#include "platform/posix/terminal_probe.hpp"

namespace tavrin::platform {
namespace {

constexpr const char* kAskCursor = "\x1b[6n";

// The notice goes on the alternate screen, which keeps what the terminal
// showed; it is drawn in plain ASCII with the cursor hidden.
constexpr std::string_view kEnterNoticeScreen = "\x1b[?1049h";
constexpr std::string_view kLeaveNoticeScreen = "\x1b[?1049l";
constexpr std::string_view kPlainHidden = "\x1b(B\x1b[0m\x1b[?25l";
constexpr std::string_view kPlainShown = "\x1b(B\x1b[0m\x1b[?25h";

bool IsTerminal(int fd) {
  return isatty(fd) == 1;
}

console::TerminalSize SizeOf(int screen_fd) {
  if (!IsTerminal(screen_fd)) return {};
  return QueryWindowSize(screen_fd).value_or(console::TerminalSize{});
}

// A pseudo-terminal nobody has sized reports 0 x 0: that one is taken to fit.
bool Reported(console::TerminalSize size) {
  return size.rows > 0 && size.cols > 0;
}

// A terminal that reports no size, or a smaller one that cannot show the
// notice, is drawn on as if it were 80 x 25.
console::TerminalShape ShapeOf(console::TerminalSize size, bool utf8) {
  return {std::max(size.rows, console::Screen::kRows), std::max(size.cols, console::Screen::kCols),
          utf8};
}

std::string CursorTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

std::chrono::milliseconds Until(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

// The first of `signals` that ends the program; 0 for none.
int Terminator(const SignalPipe::Signals& signals) {
  for (int signal = 1; signal < SignalPipe::kMaxSignal; ++signal) {
    if (signals.test(static_cast<std::size_t>(signal)) && SignalPipe::Ends(signal)) return signal;
  }
  return 0;
}

// What a fault hands back: the program's own hand-back cannot run then.
std::string FaultHandBack(const std::optional<console::Screen>& shown, bool notice) {
  std::string bytes(notice ? kLeaveNoticeScreen : "");
  if (shown) {
    bytes += CursorTo(shown->Cursor().row, std::min(shown->Cursor().col, console::Screen::kCols));
  }
  bytes += kPlainShown;
  return bytes;
}

}  // namespace

PosixTerminal::PosixTerminal(int keyboard_fd, int screen_fd)
    : keyboard_fd_(keyboard_fd),
      screen_fd_(screen_fd),
      keyboard_is_terminal_(IsTerminal(keyboard_fd)),
      screen_is_terminal_(IsTerminal(screen_fd)),
      utf8_(LocaleUsesUtf8()),
      size_(SizeOf(screen_fd)),
      renderer_(ShapeOf(size_, utf8_)),
      keys_(utf8_),
      raw_keyboard_(keyboard_fd),
      output_(screen_fd),
      fatal_(output_.Fd(), keyboard_fd, raw_keyboard_.Original()) {
  raw_keyboard_.Enter();
  // On a terminal too small, the first wait shows the notice, and AwaitRoom
  // asks once the terminal is large enough.
  size_due_ = IsInteractive() && Reported(size_) && console::SizeNotice(size_).has_value();
  // The answer comes back on the keyboard, so asking makes sense only when
  // both sides are the terminal.
  if (IsInteractive() && !size_due_) start_cursor_ = AskCursor();
}

PosixTerminal::~PosixTerminal() {
  if (shown_ || too_small_) HandBack(shown_.value_or(console::Screen{}));
}

bool PosixTerminal::AwaitRoom() {
  if (!size_due_ && !too_small_) return true;
  for (;;) {
    Attend();
    if (!too_small_) break;
    while (const std::optional<console::Key> key = keys_.Take()) {
      if (console::LeavesSizeNotice(*key)) return false;
    }
    AwaitInput();
  }
  // Keys typed at the notice were meant for it, not for the program.
  keys_.Clear();
  start_cursor_ = AskCursor();
  return true;
}

console::Position PosixTerminal::AskCursor() {
  // A signal while the question waits for room is left for the first wait.
  if (output_.Write(kAskCursor, signals_.WakeFd()).outcome != ScreenOutput::Outcome::kWritten) {
    return {1, 1};
  }
  keys_.Decoder().ExpectCursorReport();
  const Clock::time_point deadline = Clock::now() + kCursorReplyTimeout;
  std::optional<console::Position> report;
  // Signals are left in their pipe for the first wait of the program; here
  // they only cut a wait short.
  while (!(report = keys_.Decoder().TakeCursorReport()) && Clock::now() < deadline) {
    Watch keyboard[] = {{keyboard_fd_, false}};
    if (!AwaitReady(keyboard, Until(deadline))) break;
    if (keyboard[0].ready && ReadChunk() == ReadOutcome::kEnded) break;
  }
  keys_.Decoder().StopExpectingCursorReport();
  if (!report) return {1, 1};
  return {std::clamp(report->row, 1, console::Screen::kRows),
          std::clamp(report->col, 1, console::Screen::kCols)};
}

void PosixTerminal::Present(const console::Screen& screen) {
  Attend();
  shown_ = screen;
  fatal_.Prepare(FaultHandBack(shown_, too_small_));
  // The notice stays until the terminal is large enough for the screen again.
  if (too_small_) return;
  std::string bytes;
  renderer_.Render(screen, bytes);
  stale_ = false;
  Send(bytes);
}

console::Text PosixTerminal::ReadKey() {
  return TakeKey(console::KeyReading::kRead);
}

console::Text PosixTerminal::PollKey() {
  // Redirected input always has a next byte, or ends.
  if (!keyboard_is_terminal_) return TakeKey(console::KeyReading::kPoll);
  // No repaint here: that would wait on a slow terminal. The next wait does it.
  Attend();
  ReadWaiting();
  if (too_small_) return {};
  const std::optional<console::Key> key = keys_.Take();
  return key ? console::KeyText(*key, console::KeyReading::kPoll) : console::Text{};
}

console::Text PosixTerminal::TakeKey(console::KeyReading reading) {
  for (;;) {
    AttendWhileWaiting();
    if (!too_small_) {
      if (const std::optional<console::Key> key = keys_.Take())
        return console::KeyText(*key, reading);
    }
    AwaitInput();
  }
}

void PosixTerminal::Pause(std::chrono::milliseconds duration) {
  const Clock::time_point deadline = Clock::now() + duration;
  for (;;) {
    AttendWhileWaiting();
    if (Clock::now() >= deadline) return;
    // Keys typed meanwhile are taken into the queue; a hung-up terminal reads
    // as the end of its input.
    Watch watches[] = {{signals_.WakeFd(), false},
                       {keyboard_is_terminal_ ? keyboard_fd_ : -1, false}};
    if (AwaitReady(watches, Until(deadline)) && watches[1].ready &&
        ReadChunk() == ReadOutcome::kEnded) {
      EndOfInput();
    }
  }
}

void PosixTerminal::HandBack(const console::Screen& screen) {
  if (handed_back_) return;
  handed_back_ = true;
  // Nobody is left to tell of a failure, and nothing may wait long.
  output_.WriteBestEffort(HandBackBytes(screen), kHandBackPatience);
  const bool keyboard_back = raw_keyboard_.Restore();
  const int keyboard_error = errno;
  fatal_.Disarm();
  const bool signals_back = signals_.RestoreDispositions();
  // Said after the screen's last bytes; a terminal that hung up (EIO) takes
  // neither settings nor a message.
  if (!keyboard_back && keyboard_error != EIO) {
    std::fprintf(stderr, "tavrin: the terminal's settings were not put back: %s\n",
                 std::strerror(keyboard_error));
  }
  if (!signals_back) std::fputs("tavrin: the signals' handling was not put back\n", stderr);
}

std::string PosixTerminal::HandBackBytes(const console::Screen& screen) {
  std::string bytes;
  if (too_small_) {
    // Back to what the terminal showed before the notice, as it was.
    bytes += kLeaveNoticeScreen;
    bytes += kPlainShown;
    too_small_ = false;
    renderer_.Invalidate();
  } else {
    renderer_.Finish(screen, bytes);
  }
  return bytes;
}

void PosixTerminal::Attend() {
  SignalPipe::Signals arrived = std::exchange(pending_, {}) | signals_.Take();
  for (;;) {
    if (const int signal = Terminator(arrived)) throw console::ProcessEnd{0, signal};
    if (!arrived.test(SIGTSTP)) break;
    Suspend();
    arrived.reset(SIGTSTP);
    arrived |= signals_.Take();
  }
  if (arrived.test(SIGCONT)) raw_keyboard_.Enter();
  const bool size_due = std::exchange(size_due_, false);
  if (size_due || arrived.test(SIGCONT) || arrived.test(SIGWINCH)) CheckSize();
}

void PosixTerminal::AttendWhileWaiting() {
  Attend();
  if (!stale_ || !shown_ || too_small_) return;
  std::string bytes;
  renderer_.Render(*shown_, bytes);
  stale_ = false;
  Send(bytes);
}

// The size is read again after a resize or a stop: the screen is drawn on the
// new size, or gives way to the notice while the terminal is too small.
void PosixTerminal::CheckSize() {
  stale_ = true;
  if (!screen_is_terminal_) {
    renderer_.Invalidate();
    return;
  }
  if (const std::optional<console::TerminalSize> found = QueryWindowSize(screen_fd_))
    size_ = *found;
  if (IsInteractive() && Reported(size_)) {
    if (const auto notice = console::SizeNotice(size_)) {
      ShowNotice(*notice);
      return;
    }
  }
  if (too_small_) {
    Send(std::string(kLeaveNoticeScreen));
    too_small_ = false;
    fatal_.Prepare(FaultHandBack(shown_, false));
  }
  renderer_.Reshape(ShapeOf(size_, utf8_));
}

void PosixTerminal::ShowNotice(const std::vector<std::string>& rows) {
  std::string bytes(too_small_ ? "" : kEnterNoticeScreen);
  too_small_ = true;
  renderer_.Invalidate();
  bytes += kPlainHidden;
  // Erased within the program's 80 columns only, should the terminal have no
  // alternate screen.
  for (int row = 1; row <= std::min(size_.rows, console::Screen::kRows); ++row) {
    bytes += CursorTo(row, 1) + "\x1b[" + std::to_string(console::Screen::kCols) + "X";
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    bytes += CursorTo(static_cast<int>(i) + 1, 1) + rows[i];
  }
  fatal_.Prepare(FaultHandBack(shown_, true));
  Send(bytes);
}

// Ctrl+Z cannot stop the program, as it arrives as a key; a stop sent from
// outside still gets the terminal back in a usable state first.
void PosixTerminal::Suspend() {
  if (shown_ || too_small_) {
    output_.WriteBestEffort(HandBackBytes(shown_.value_or(console::Screen{})), kHandBackPatience);
  }
  // The stop goes on should the terminal refuse: whoever takes it next sets
  // it as they need, and a continue sets raw mode anew.
  (void)raw_keyboard_.Restore();
  raise(SIGSTOP);
  // Continued: whoever had the terminal meanwhile may have changed both its
  // settings and what it shows, and its size.
  raw_keyboard_.Enter();
  renderer_.Invalidate();
  if (IsInteractive()) CheckSize();
  stale_ = true;
}

void PosixTerminal::Send(const std::string& bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ScreenOutput::Result result = output_.Write(rest, signals_.WakeFd());
    rest.remove_prefix(result.written);
    switch (result.outcome) {
      case ScreenOutput::Outcome::kWritten:
        return;
      case ScreenOutput::Outcome::kInterrupted: {
        // A signal that ends the program ends it even while the terminal
        // takes no bytes; any other waits for the next Attend.
        pending_ |= signals_.Take();
        if (Terminator(pending_) != 0) Attend();
        break;
      }
      case ScreenOutput::Outcome::kFailed:
        if (result.error == EPIPE) throw console::ProcessEnd{0, SIGPIPE};
        if (result.error == EIO) throw console::ProcessEnd{0, SIGHUP};
        throw console::ProcessEnd{1, 0};
    }
  }
}

void PosixTerminal::AwaitInput() {
  std::optional<std::chrono::milliseconds> timeout;
  if (const auto deadline = keys_.EscapeDeadline()) timeout = Until(*deadline);
  Watch watches[] = {{keyboard_fd_, false}, {signals_.WakeFd(), false}};
  if (!AwaitReady(watches, timeout)) EndOfInput();
  if (watches[0].ready && ReadChunk() == ReadOutcome::kEnded) EndOfInput();
  keys_.ExpireIfDue(Clock::now());
}

void PosixTerminal::ReadWaiting() {
  Watch keyboard[] = {{keyboard_fd_, false}};
  if (AwaitReady(keyboard, std::chrono::milliseconds(0)) && keyboard[0].ready &&
      ReadChunk() == ReadOutcome::kEnded) {
    EndOfInput();
  }
  keys_.ExpireIfDue(Clock::now());
}

PosixTerminal::ReadOutcome PosixTerminal::ReadChunk() {
  unsigned char buffer[4096];
  const ssize_t count = read(keyboard_fd_, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
    return ReadOutcome::kNone;
  }
  if (count <= 0) return ReadOutcome::kEnded;
  const std::span<const unsigned char> bytes(buffer, static_cast<std::size_t>(count));
  if (keyboard_is_terminal_) {
    keys_.Decode(bytes, Clock::now());
  } else {
    keys_.PushBytes(bytes);
  }
  return ReadOutcome::kBytes;
}

void PosixTerminal::EndOfInput() const {
  // A terminal that stops giving bytes has hung up; a file or pipe has ended.
  if (keyboard_is_terminal_) throw console::ProcessEnd{0, SIGHUP};
  throw console::ProcessEnd{0, 0};
}

}  // namespace tavrin::platform
