#include "platform/posix/posix_terminal.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <span>

#include "platform/posix/descriptor_io.hpp"
#include "platform/posix/terminal_probe.hpp"

namespace tavrin::platform {
namespace {

constexpr const char* kAskCursor = "\x1b[6n";
constexpr int kTerminators[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

bool IsTerminal(int fd) {
  return isatty(fd) == 1;
}

console::TerminalShape ShapeOf(int screen_fd, bool utf8) {
  console::TerminalShape shape{console::Screen::kRows, console::Screen::kCols, utf8};
  if (!IsTerminal(screen_fd)) return shape;
  if (const std::optional<WindowSize> size = QueryWindowSize(screen_fd)) {
    shape.rows = std::max(size->rows, console::Screen::kRows);
    shape.cols = std::max(size->cols, console::Screen::kCols);
  }
  return shape;
}

// A poll() time-out that does not wake before `deadline`.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

}  // namespace

std::optional<std::string> PosixTerminal::SizeProblem(int keyboard_fd, int screen_fd) {
  if (!IsTerminal(keyboard_fd) || !IsTerminal(screen_fd)) return std::nullopt;
  const std::optional<WindowSize> size = QueryWindowSize(screen_fd);
  if (!size || (size->rows >= console::Screen::kRows && size->cols >= console::Screen::kCols))
    return std::nullopt;
  return "This program needs a terminal of at least " + std::to_string(console::Screen::kCols) +
         " columns and " + std::to_string(console::Screen::kRows) + " rows; this one has " +
         std::to_string(size->cols) + " columns and " + std::to_string(size->rows) + " rows.";
}

PosixTerminal::PosixTerminal(int keyboard_fd, int screen_fd)
    : keyboard_fd_(keyboard_fd),
      screen_fd_(screen_fd),
      keyboard_is_terminal_(IsTerminal(keyboard_fd)),
      screen_is_terminal_(IsTerminal(screen_fd)),
      utf8_(LocaleUsesUtf8()),
      renderer_(ShapeOf(screen_fd, utf8_)),
      decoder_(utf8_),
      raw_keyboard_(keyboard_fd) {
  raw_keyboard_.Enter();
  // The answer comes back on the keyboard, so asking makes sense only when
  // both sides are the terminal.
  start_cursor_ = IsInteractive() ? AskCursor() : console::Position{1, 1};
}

PosixTerminal::~PosixTerminal() {
  if (shown_) HandBack(*shown_);
  Release();
}

console::Position PosixTerminal::AskCursor() {
  if (WriteAll(screen_fd_, kAskCursor) != 0) return {1, 1};
  decoder_.ExpectCursorReport();
  const Clock::time_point deadline = Clock::now() + kCursorReplyTimeout;
  std::optional<console::Position> report;
  // Signals are left in their pipe for the first wait of the program; here
  // they only cut a poll() short.
  while (!(report = decoder_.TakeCursorReport()) && Clock::now() < deadline) {
    pollfd keyboard{keyboard_fd_, POLLIN, 0};
    const int ready = poll(&keyboard, 1, MillisecondsUntil(deadline));
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && ReadChunk() == ReadOutcome::kEnded) break;
  }
  decoder_.StopExpectingCursorReport();
  if (!report) return {1, 1};
  return {std::clamp(report->row, 1, console::Screen::kRows),
          std::clamp(report->col, 1, console::Screen::kCols)};
}

void PosixTerminal::Present(const console::Screen& screen) {
  Attend();
  std::string bytes;
  renderer_.Render(screen, bytes);
  shown_ = screen;
  stale_ = false;
  Send(bytes);
}

console::Text PosixTerminal::ReadKey() {
  for (;;) {
    AttendWhileWaiting();
    if (const std::optional<console::Key> key = NextKey())
      return console::Text(1, static_cast<char>(key->code));
    AwaitInput();
  }
}

console::Text PosixTerminal::PollKey() {
  // Redirected input always has a next byte, or ends.
  if (!keyboard_is_terminal_) return ReadKey();
  AttendWhileWaiting();
  ReadWaiting();
  const std::optional<console::Key> key = NextKey();
  if (!key) return {};
  if (key->code != 0) return console::Text(1, static_cast<char>(key->code));
  return console::Text{'\0', static_cast<char>(key->scan)};
}

void PosixTerminal::Pause(std::chrono::milliseconds duration) {
  const Clock::time_point deadline = Clock::now() + duration;
  for (;;) {
    AttendWhileWaiting();
    if (Clock::now() >= deadline) return;
    // With no events asked for, the keyboard still reports a hang-up.
    pollfd watched[] = {{signals_.WakeFd(), POLLIN, 0},
                        {keyboard_is_terminal_ ? keyboard_fd_ : -1, 0, 0}};
    const int ready = poll(watched, std::size(watched), MillisecondsUntil(deadline));
    if (ready > 0 && (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) EndOfInput();
  }
}

void PosixTerminal::HandBack(const console::Screen& screen) {
  if (handed_back_) return;
  std::string bytes;
  renderer_.Finish(screen, bytes);
  // Nobody is left to tell of a failure.
  WriteAll(screen_fd_, bytes);
  Release();
}

void PosixTerminal::Release() {
  handed_back_ = true;
  raw_keyboard_.Restore();
  signals_.RestoreDispositions();
}

void PosixTerminal::Attend() {
  SignalPipe::Signals arrived = signals_.Take();
  for (;;) {
    for (const int signal : kTerminators) {
      if (arrived.test(static_cast<std::size_t>(signal))) throw console::ProcessEnd{0, signal};
    }
    if (!arrived.test(SIGTSTP)) break;
    Suspend();
    arrived.reset(SIGTSTP);
    arrived |= signals_.Take();
  }
  if (arrived.test(SIGCONT)) raw_keyboard_.Enter();
  if (arrived.test(SIGCONT) || arrived.test(SIGWINCH)) {
    renderer_.Invalidate();
    stale_ = true;
  }
}

void PosixTerminal::AttendWhileWaiting() {
  Attend();
  if (!stale_ || !shown_) return;
  std::string bytes;
  renderer_.Render(*shown_, bytes);
  stale_ = false;
  Send(bytes);
}

// Ctrl+Z cannot stop the program, as it arrives as a key; a stop sent from
// outside still gets the terminal back in a usable state first.
void PosixTerminal::Suspend() {
  if (shown_) {
    std::string bytes;
    renderer_.Finish(*shown_, bytes);
    Send(bytes);
  }
  raw_keyboard_.Restore();
  raise(SIGSTOP);
  // Continued: whoever had the terminal meanwhile may have changed both its
  // settings and what it shows.
  raw_keyboard_.Enter();
  renderer_.Invalidate();
  stale_ = true;
}

void PosixTerminal::Send(const std::string& bytes) {
  if (bytes.empty()) return;
  switch (WriteAll(screen_fd_, bytes)) {
    case 0:
      return;
    case EPIPE:
      throw console::ProcessEnd{0, SIGPIPE};
    case EIO:
      throw console::ProcessEnd{0, SIGHUP};
    default:
      throw console::ProcessEnd{1, 0};
  }
}

std::optional<console::Key> PosixTerminal::NextKey() {
  if (keys_.empty()) return std::nullopt;
  const console::Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void PosixTerminal::AwaitInput() {
  const int timeout = decoder_.Pending()
                          ? MillisecondsUntil(last_byte_at_ + console::KeyDecoder::kEscapeTimeout)
                          : -1;
  pollfd watched[] = {{keyboard_fd_, POLLIN, 0}, {signals_.WakeFd(), POLLIN, 0}};
  const int ready = poll(watched, std::size(watched), timeout);
  if (ready < 0 && errno != EINTR && errno != EAGAIN) EndOfInput();
  if (ready > 0 && watched[0].revents != 0 && ReadChunk() == ReadOutcome::kEnded) EndOfInput();
  ExpireEscapeIfDue();
}

void PosixTerminal::ReadWaiting() {
  pollfd keyboard{keyboard_fd_, POLLIN, 0};
  if (poll(&keyboard, 1, 0) > 0 && ReadChunk() == ReadOutcome::kEnded) EndOfInput();
  ExpireEscapeIfDue();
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
    decoder_.Feed(bytes, keys_);
    last_byte_at_ = Clock::now();
  } else {
    for (const unsigned char byte : bytes) keys_.push_back(console::Key{byte, 0});
  }
  if (keys_.size() > kTypeAhead) keys_.resize(kTypeAhead);
  return ReadOutcome::kBytes;
}

void PosixTerminal::ExpireEscapeIfDue() {
  if (decoder_.Pending() && Clock::now() >= last_byte_at_ + console::KeyDecoder::kEscapeTimeout) {
    decoder_.Expire(keys_);
    if (keys_.size() > kTypeAhead) keys_.resize(kTypeAhead);
  }
}

void PosixTerminal::EndOfInput() const {
  // A terminal that stops giving bytes has hung up; a file or pipe has ended.
  if (keyboard_is_terminal_) throw console::ProcessEnd{0, SIGHUP};
  throw console::ProcessEnd{0, 0};
}

}  // namespace tavrin::platform
