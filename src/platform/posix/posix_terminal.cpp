#include "platform/posix/posix_terminal.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "platform/posix/ready_wait.hpp"
#include "platform/posix/terminal_probe.hpp"

namespace tavrin::platform {
namespace {

using Clock = std::chrono::steady_clock;

bool IsTerminal(int fd) {
  return isatty(fd) == 1;
}

std::optional<std::chrono::milliseconds> Until(console::TerminalDevice::Deadline deadline) {
  if (!deadline) return std::nullopt;
  return std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
}

}  // namespace

PosixTerminal::PosixTerminal(int keyboard_fd, int screen_fd)
    : keyboard_fd_(keyboard_fd),
      screen_fd_(screen_fd),
      keyboard_is_terminal_(IsTerminal(keyboard_fd)),
      screen_is_terminal_(IsTerminal(screen_fd)),
      utf8_(LocaleUsesUtf8()),
      raw_keyboard_(keyboard_fd),
      output_(screen_fd),
      fault_hand_back_(output_, keyboard_fd, raw_keyboard_.Original()) {
  raw_keyboard_.Enter();
}

// A terminal tells of every change of its size by SIGWINCH, and where its
// cursor stands only when asked.
console::DeviceFacts PosixTerminal::Facts() {
  console::DeviceFacts facts;
  facts.keyboard_is_terminal = keyboard_is_terminal_;
  facts.screen_is_terminal = screen_is_terminal_;
  facts.speaks_utf8 = utf8_;
  return facts;
}

void PosixTerminal::PrepareFaultHandBack(std::string_view bytes) {
  fault_hand_back_.Prepare(bytes);
}

std::optional<console::TerminalSize> PosixTerminal::Size() {
  if (!screen_is_terminal_) return std::nullopt;
  return QueryWindowSize(screen_fd_);
}

PosixTerminal::WriteResult PosixTerminal::Write(std::string_view bytes, Deadline deadline) {
  if (deadline) {
    output_.WriteBestEffort(bytes, std::max(*Until(deadline), std::chrono::milliseconds(0)));
    return {bytes.size(), {}};
  }
  const ScreenOutput::Result result = output_.Write(bytes, signals_.WakeFd());
  WriteResult outcome{result.written, {}};
  switch (result.outcome) {
    case ScreenOutput::Outcome::kWritten:
      break;
    case ScreenOutput::Outcome::kInterrupted:
      outcome.events = EventsOf(signals_.Take());
      break;
    case ScreenOutput::Outcome::kFailed:
      if (result.error == EPIPE) {
        outcome.events.end = console::ProgramEnd{0, SIGPIPE};
      } else if (result.error == EIO) {
        outcome.events.end = console::ProgramEnd{0, SIGHUP};
      } else {
        outcome.events.end = console::ProgramEnd{1, 0};
      }
      break;
  }
  return outcome;
}

console::DeviceEvents PosixTerminal::TakeEvents(console::KeyQueue&) {
  return EventsOf(signals_.Take());
}

console::DeviceEvents PosixTerminal::Await(console::KeyQueue& keys, Deadline deadline,
                                           Waiting waiting) {
  // During a pause a redirected keyboard is not read, and keys typed on a
  // terminal are taken into the queue.
  const bool read_keyboard = waiting == Waiting::kForKeys || keyboard_is_terminal_;
  Watch watches[] = {{read_keyboard ? keyboard_fd_ : -1, false}, {signals_.WakeFd(), false}};
  console::DeviceEvents events;
  if (!AwaitReady(watches, Until(deadline))) {
    if (waiting == Waiting::kForKeys) events.end = EndOfInput();
    return events;
  }
  // A hung-up terminal reads as the end of its input.
  if (watches[0].ready) events.end = ReadChunk(keys);
  if (watches[1].ready) events |= EventsOf(signals_.Take());
  return events;
}

void PosixTerminal::StopUntilContinued() {
  // The stop goes on should the terminal refuse: whoever takes it next sets
  // it as they need, and a continue sets raw mode anew.
  (void)raw_keyboard_.Restore();
  // A continue that came while the screen was put away has answered the stop
  // already; stopping now would wait for one that never comes.
  if (!signals_.ContinuedSinceTaken()) raise(SIGSTOP);
  raw_keyboard_.Enter();
}

void PosixTerminal::RestoreSettings() {
  const bool keyboard_back = raw_keyboard_.Restore();
  const int keyboard_error = errno;
  fault_hand_back_.Disarm();
  const bool signals_back = signals_.RestoreDispositions();
  // Said after the screen's last bytes; a terminal that hung up (EIO) takes
  // neither settings nor a message.
  if (!keyboard_back && keyboard_error != EIO) {
    std::fprintf(stderr, "tavrin: the terminal's settings were not put back: %s\n",
                 std::strerror(keyboard_error));
  }
  if (!signals_back) std::fputs("tavrin: the signals' handling was not put back\n", stderr);
}

// Taken in the order they came: a stop that a later continue answered asks
// for nothing more, and a stop after the last continue still stands.
console::DeviceEvents PosixTerminal::EventsOf(const SignalHandlers::Signals& signals) {
  console::DeviceEvents events;
  for (const int signal : signals) {
    if (SignalHandlers::Ends(signal)) {
      events.end = console::ProgramEnd{0, signal};
      return events;
    }
    if (signal == SIGTSTP) events.stop = true;
    if (signal == SIGCONT) {
      events.stop = false;
      events.continued = true;
    }
    events.reshaped = events.reshaped || signal == SIGCONT || signal == SIGWINCH;
  }
  // Whoever had the terminal meanwhile may have changed its settings.
  if (events.continued) raw_keyboard_.Enter();
  return events;
}

std::optional<console::ProgramEnd> PosixTerminal::ReadChunk(console::KeyQueue& keys) {
  unsigned char buffer[4096];
  const ssize_t count = read(keyboard_fd_, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
    return std::nullopt;
  }
  // A descriptor opened for writing only, or on something that gives no
  // bytes, is a keyboard the game cannot use, not one that hung up.
  if (count < 0 && (errno == EBADF || errno == EINVAL)) {
    return console::ProgramEnd{1, 0,
                               std::string("cannot read the keyboard: ") + std::strerror(errno)};
  }
  if (count <= 0) return EndOfInput();
  const std::span<const unsigned char> bytes(buffer, static_cast<std::size_t>(count));
  if (keyboard_is_terminal_) {
    keys.Decode(bytes, Clock::now());
  } else {
    keys.PushBytes(bytes);
  }
  return std::nullopt;
}

console::ProgramEnd PosixTerminal::EndOfInput() const {
  // A terminal that stops giving bytes has hung up; a file or pipe has ended.
  if (keyboard_is_terminal_) return {0, SIGHUP};
  return {0, 0};
}

}  // namespace tavrin::platform
