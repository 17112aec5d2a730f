#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "console/key_queue.hpp"
#include "console/key_text.hpp"
#include "console/renderer.hpp"
#include "console/screen.hpp"
#include "console/size_notice.hpp"
#include "console/terminal_port.hpp"
#include "console/text.hpp"
#include "platform/posix/fatal_signals.hpp"
#include "platform/posix/raw_keyboard.hpp"
#include "platform/posix/screen_output.hpp"
#include "platform/posix/signal_pipe.hpp"

namespace tavrin::platform {

// The console on a POSIX terminal: the screen model is mirrored on the
// terminal the program was started in, and the keyboard is read raw from it.
// Either side may be redirected; then bytes go out and come in as they are.
//
// On a terminal smaller than the screen, a notice of the size needed takes
// the screen's place (on the terminal's alternate screen, so that what it
// showed before comes back) until the terminal is large enough again; keys
// typed meanwhile wait.
//
// Whichever operation notices that the program cannot go on throws ProcessEnd:
// {0, N} for a signal N that ends the program (SIGTERM, SIGHUP, SIGINT, ...),
// {0, SIGHUP} when the terminal has gone away, {0, SIGPIPE} when redirected
// output has no reader left, {1, 0} when it cannot be written otherwise, and
// {0, 0} at the end of redirected input. Setting the terminal up throws
// std::system_error when a step of it fails, with everything handed back.
class PosixTerminal final : public console::TerminalPort {
 public:
  // How long the terminal gets to say where its cursor stands. A local
  // terminal answers within milliseconds and a remote one within a network
  // round trip; one that never answers delays the start by no more than this.
  static constexpr std::chrono::milliseconds kCursorReplyTimeout{200};
  // On the way out, how long a terminal may take no bytes before the rest of
  // the hand-back is given up: a terminal that has stopped reading must not
  // keep the process alive.
  static constexpr std::chrono::milliseconds kHandBackPatience{300};

  // Takes the keyboard and the screen over: raw mode, signal handlers, and,
  // when the terminal holds the screen, the question where the cursor stands.
  explicit PosixTerminal(int keyboard_fd = 0, int screen_fd = 1);
  // Hands back what the last Present showed, unless HandBack did already.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // At start, on a terminal too small for the screen: shows the notice and
  // waits until the terminal is large enough (true, and the start goes on as
  // on a terminal of that size) or Q, Esc or Ctrl+C is typed (false). True at
  // once on a terminal that holds the screen, or when either side is redirected.
  bool AwaitRoom();
  // The terminal's size as last found; 0 x 0 when it reports none.
  console::TerminalSize Size() const { return size_; }

  // Where the terminal's cursor stood at start, within 25 x 80; (1, 1) when it
  // could not be asked or did not answer.
  console::Position StartCursor() const { return start_cursor_; }

  void Present(const console::Screen& screen) override;
  console::Text ReadKey() override;
  console::Text PollKey() override;
  void Pause(std::chrono::milliseconds duration) override;
  bool IsInteractive() const override { return keyboard_is_terminal_ && screen_is_terminal_; }

  // Leaves the terminal as the program found it, showing `screen` with its
  // cursor; keys and signals are no longer taken. Never waits long for a
  // terminal that does not read. Later calls do nothing.
  void HandBack(const console::Screen& screen);

 private:
  using Clock = std::chrono::steady_clock;
  enum class ReadOutcome { kBytes, kNone, kEnded };

  console::Position AskCursor();
  void Attend();
  void AttendWhileWaiting();
  void CheckSize();
  void ShowNotice(const std::vector<std::string>& rows);
  std::string HandBackBytes(const console::Screen& screen);
  void Suspend();
  void Send(const std::string& bytes);
  console::Text TakeKey(console::KeyReading reading);
  void AwaitInput();
  void ReadWaiting();
  ReadOutcome ReadChunk();
  [[noreturn]] void EndOfInput() const;

  int keyboard_fd_;
  int screen_fd_;
  bool keyboard_is_terminal_;
  bool screen_is_terminal_;
  bool utf8_;
  console::TerminalSize size_;
  console::Renderer renderer_;
  console::KeyQueue keys_;
  // Built in this order, so that each is handed back by its own destructor
  // should a later step fail.
  RawKeyboard raw_keyboard_;
  SignalPipe signals_;
  ScreenOutput output_;
  FatalSignals fatal_;
  SignalPipe::Signals pending_;           // taken during a write, for the next Attend
  std::optional<console::Screen> shown_;  // what the terminal shows, for repaints and the end
  bool stale_ = false;                    // the terminal lost what it showed
  bool size_due_ = false;                 // too small at start: the first Attend shows the notice
  bool too_small_ = false;                // the size notice stands in the screen's place
  bool handed_back_ = false;
  console::Position start_cursor_;
};

}  // namespace tavrin::platform
