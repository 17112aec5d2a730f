/*
 * Runs a TerminalSession against a ScriptedDevice that supplies size, typed bytes and events and
 * records the calls made on it, so that exact bytes and their order can be compared. A session is
 * started, then presents screens and reads keys, and at the end gives the terminal back, through
 * GiveBack or its destructor. Events met on the way make it repaint, show the size notice, stop or
 * throw ProgramEnd. A script step holds typed bytes, a new size and events, in that order, while
 * taken holds events for the session to pick up during its operations.
 */
#include "console/session/terminal_session.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys/scan_codes.hpp"
#include "console/render/renderer.hpp"
#include "console/render/screen.hpp"
#include "console/session/size_notice.hpp"
#include "support/scripted_device.hpp"

namespace tavrin::console {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// These two mark in the recorded bytes where the notice begins and ends. Private mode 1049
// switches to the alternate screen and back, which is why the user's earlier screen survives the
// notice.
constexpr std::string_view kEnterNotice = "\x1b[?1049h";
constexpr std::string_view kLeaveNotice = "\x1b[?1049l";
const ProgramEnd kTerminated{0, 15};
constexpr Key kReadsOnly{0, scan::kReadsOnly};

using testing::ScriptedDevice;
constexpr std::string_view kAskCursor = ScriptedDevice::kAskCursor;

// The event carries no size of its own, so a test that wants a new one sets device.size as well.
DeviceEvents Reshaped() {
  DeviceEvents events;
  events.reshaped = true;
  return events;
}

// The text starts at row 3, column 5, so the four letters of "last" leave the cursor at column 9;
// the hand-back bytes for a fault are checked against that position.
Screen ScreenWith(const char* text) {
  Screen screen;
  screen.MoveCursor(3, 5);
  screen.PutText(text);
  return screen;
}

// What a terminal of `shape` that has lost what it showed is sent for `screen`.
std::string Repainted(const Screen& screen, TerminalShape shape) {
  Renderer fresh(shape);
  std::string bytes;
  fresh.Render(screen, bytes);
  return bytes;
}

// Turns the exception that ends the program into a value a test can inspect. Nothing thrown gives
// nullopt, and an exception of another type passes through and fails the test.
template <typename Operation>
std::optional<ProgramEnd> EndOf(Operation operation) {
  try {
    operation();
  } catch (const ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

TEST(TerminalSessionStart, GoesOnAtOnceWhereNothingIsToWaitFor) {
  struct Case {
    const char* what;
    std::optional<TerminalSize> size;
    bool keyboard_is_terminal;
    bool screen_is_terminal;
  };
  // The notice needs a reported size that is too small and a terminal on both sides; each case
  // lacks one of these, so Start returns without waiting.
  const Case cases[] = {
      {"exactly the screen", TerminalSize{25, 80}, true, true},
      {"larger", TerminalSize{30, 100}, true, true},
      {"no size reported", std::nullopt, true, true},
      {"small, keyboard redirected", TerminalSize{20, 70}, false, true},
      {"small, screen redirected", TerminalSize{20, 70}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDevice device;
    device.size = c.size;
    device.keyboard_is_terminal = c.keyboard_is_terminal;
    device.screen_is_terminal = c.screen_is_terminal;
    TerminalSession session(device);
    EXPECT_EQ(session.Start(), std::nullopt);
    EXPECT_EQ(device.Written().find(kEnterNotice), std::string::npos);
    // Only a terminal on both sides is asked where its cursor stands.
    EXPECT_EQ(device.Written() == kAskCursor, c.keyboard_is_terminal && c.screen_is_terminal);
  }
}

TEST(TerminalSessionStart, TakesTheCursorFromTheReplyOrFromTheSystem) {
  ScriptedDevice asked;
  // The reply arrives between two typed keys. Its 30;100 lies outside the 25 x 80 screen and is
  // brought back to 25, 80, while the a before it and the b after it stay readable in the order
  // typed.
  asked.cursor_reply = "a\x1b[30;100Rb";
  TerminalSession on_asked(asked);
  ASSERT_EQ(on_asked.Start(), std::nullopt);
  EXPECT_EQ(on_asked.StartCursor(), (Position{25, 80}));
  EXPECT_EQ(on_asked.ReadKey(), "a");
  EXPECT_EQ(on_asked.ReadKey(), "b");

  ScriptedDevice silent;
  silent.cursor_reply.clear();  // nothing comes, and then the input ends
  TerminalSession on_silent(silent);
  ASSERT_EQ(on_silent.Start(), std::nullopt);
  // Without a reply Start still succeeds and takes the top left corner.
  EXPECT_EQ(on_silent.StartCursor(), (Position{1, 1}));

  ScriptedDevice console;
  // A device that draws cells knows its cursor already, so no query is written and no reply has to
  // be picked out of the input.
  console.draws_cells = true;
  console.known_cursor = Position{4, 7};
  TerminalSession on_console(console);
  ASSERT_EQ(on_console.Start(), std::nullopt);
  EXPECT_EQ(on_console.StartCursor(), (Position{4, 7}));
  EXPECT_TRUE(console.calls.empty()) << "nothing asked";
}

TEST(TerminalSessionStart, OnATerminalTooSmallShowsTheNoticeUntilItIsLeft) {
  for (const char* key : {"q", "Q", "\x1b", "\x03"}) {
    SCOPED_TRACE(::testing::PrintToString(key));
    ScriptedDevice device;
    device.size = TerminalSize{20, 70};
    // The n comes first because it is a key that does not give up the wait; the key under test
    // follows in the same input.
    device.script = {{std::string("n") + key, {}, {}}};
    TerminalSession session(device);
    EXPECT_EQ(session.Start(), SizeProblem({20, 70}));
    // Ready before GiveBack runs, so a fault during the notice can also leave the alternate
    // screen, select the ASCII set, reset the attributes and show the cursor.
    EXPECT_EQ(device.fault_hand_back, std::string(kLeaveNotice) + "\x1b(B\x1b[0m\x1b[?25h");
    // The blank screen passed here is not painted: the last write before the settings are restored
    // holds just the way back from the notice.
    session.GiveBack(Screen{});
    const std::string shown = device.Written();
    EXPECT_EQ(shown.find(kEnterNotice), 0u) << "on the alternate screen";
    EXPECT_NE(shown.find("this one is 70 x 20."), std::string::npos);
    EXPECT_EQ(shown.find(kAskCursor), std::string::npos);
    // Back to the screen as it was, the cursor shown; then the settings.
    ASSERT_GE(device.calls.size(), 2u);
    EXPECT_EQ(device.calls.end()[-2].bytes, std::string(kLeaveNotice) + "\x1b(B\x1b[0m\x1b[?25h");
    EXPECT_EQ(device.calls.back().what, "restore");
  }
}

TEST(TerminalSessionStart, OnATerminalTooSmallStartsOnceItHasGrownAndDropsTheKeysTypedAtIt) {
  ScriptedDevice device;
  device.size = TerminalSize{24, 80};
  device.cursor_reply = "\x1b[7;3R.";
  // The x belongs to the notice and is lost when the terminal reaches 25 rows. The dot comes in
  // with the cursor reply, after the notice, so it is the first key the program reads.
  device.script = {{"x", {}, {}}, {"", TerminalSize{25, 80}, Reshaped()}};
  TerminalSession session(device);
  EXPECT_EQ(session.Start(), std::nullopt);
  EXPECT_EQ(session.StartCursor(), (Position{7, 3}));
  EXPECT_EQ(session.ReadKey(), ".");
  const std::string shown = device.Written();
  EXPECT_NE(shown.find("this one is 80 x 24."), std::string::npos);
  // The cursor is asked for after the alternate screen is left, so the reply tells where it stands
  // on the screen the program will draw on.
  EXPECT_LT(shown.find(kLeaveNotice), shown.find(kAskCursor));
}

TEST(TerminalSessionStart, OnAConsoleTooSmallTheNoticeIsAFrameLookedAtAgainInTime) {
  ScriptedDevice device;
  device.draws_cells = true;
  device.known_cursor = Position{1, 1};
  device.recheck = 250ms;
  device.size = TerminalSize{20, 60};
  // The window grows without telling, first too little, then enough.
  device.script = {{"", TerminalSize{10, 30}, {}}, {"", TerminalSize{25, 80}, {}}};
  TerminalSession session(device);
  const Clock::time_point before = Clock::now();
  EXPECT_EQ(session.Start(), std::nullopt);
  // Two frames for three sizes: 20 x 60 and 10 x 30 each get a notice wrapped for that size, and
  // 25 x 80 ends the wait without one.
  ASSERT_EQ(device.frames.size(), 2u);
  EXPECT_EQ(device.frames[0], (PlainFrame{20, 60, *SizeNotice({20, 60})}));
  EXPECT_EQ(device.frames[1], (PlainFrame{10, 30, *SizeNotice({10, 30})}));
  // The deadlines are absolute times. One set 250 ms ahead during Start cannot lie before the time
  // noted ahead of Start plus 250 ms, nor after the present time plus 250 ms, so both bounds hold
  // however slowly the test runs.
  for (const TerminalDevice::Deadline& wait : device.waits) {
    ASSERT_TRUE(wait.has_value());
    EXPECT_LE(*wait, Clock::now() + 250ms);
    EXPECT_GE(*wait, before + 250ms);
  }
  session.Present(ScreenWith("game"));
  EXPECT_EQ(device.calls.back().what, "draw");
}

TEST(TerminalSessionResize, RepaintsWhatWasShownOnTheNewSize) {
  ScriptedDevice device;
  TerminalSession session(device);
  ASSERT_EQ(session.Start(), std::nullopt);
  const Screen screen = ScreenWith("shown");
  session.Present(screen);
  const std::size_t before = device.calls.size();
  device.size = TerminalSize{30, 100};
  device.taken = {Reshaped()};
  // A pause of no length still takes the pending events, which makes it the shortest way to have
  // them handled.
  session.Pause(0ms);
  // The whole screen goes out again for the new shape, although its content has not changed since
  // the last Present.
  EXPECT_EQ(device.Written(before), Repainted(screen, {30, 100, true}));
}

TEST(TerminalSessionResize, TooSmallDuringPlayKeysWaitAndTheScreenComesBackExactly) {
  ScriptedDevice device;
  TerminalSession session(device);
  ASSERT_EQ(session.Start(), std::nullopt);
  const Screen screen = ScreenWith("the game");
  session.Present(screen);
  device.size = TerminalSize{20, 60};
  device.taken = {Reshaped()};
  device.script = {{"", {}, {}}};
  // PollKey returns with no key while the notice is up; unlike Start, it does not hold the caller
  // until the terminal grows.
  EXPECT_EQ(session.PollKey(), "");
  EXPECT_NE(device.Written().find("this one is 60 x 20."), std::string::npos);
  session.Present(screen);  // the notice stays
  const std::size_t before = device.calls.size();
  // The y is typed while the notice shows and the growth comes one step later. During play such a
  // key is kept for the next read, where Start would have dropped it.
  device.script = {{"y", {}, {}}, {"", TerminalSize{25, 80}, Reshaped()}};
  EXPECT_EQ(session.PollKey(), "") << "a key typed at the notice waits";
  EXPECT_EQ(session.ReadKey(), "y");
  // After the notice nothing but the switch back and one full repaint may go out, so the game
  // returns just as it was last presented.
  EXPECT_EQ(device.Written(before), std::string(kLeaveNotice) + Repainted(screen, {25, 80, true}));
}

TEST(TerminalSessionEvents, AnEndEndsEveryOperationAndAStopGivesTheTerminalBackFirst) {
  struct Case {
    const char* operation;
    void (*run)(TerminalSession&);
  };
  // Captureless lambdas convert to plain function pointers, so one loop can drive the four
  // operations through the same events.
  const Case cases[] = {
      {"ReadKey", [](TerminalSession& s) { s.ReadKey(); }},
      {"PollKey", [](TerminalSession& s) { s.PollKey(); }},
      {"Pause", [](TerminalSession& s) { s.Pause(10s); }},
      {"Present", [](TerminalSession& s) { s.Present(Screen{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    ScriptedDevice device;
    TerminalSession session(device);
    ASSERT_EQ(session.Start(), std::nullopt);
    session.Present(ScreenWith("shown"));
    const std::size_t before = device.calls.size();
    DeviceEvents stop;
    stop.stop = true;
    // Two sets of events, the stop before the end: the session has to act on the stop, go on, and
    // then meet the end, which leaves the operation as a ProgramEnd.
    device.taken = {stop, DeviceEvents{kTerminated, false, false}};
    const std::optional<ProgramEnd> end = EndOf([&] { c.run(session); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->signal, kTerminated.signal);
    ASSERT_GE(device.calls.size(), before + 2);
    // Given back, bounded, before the stop.
    const ScriptedDevice::Call& given_back = device.calls[before];
    EXPECT_EQ(given_back.what, "write");
    EXPECT_NE(given_back.bytes.find("\x1b[?25h"), std::string::npos);
    ASSERT_TRUE(given_back.deadline.has_value());
    // Writes during play have no deadline, so this one needs its own: a terminal that accepts no
    // bytes must not hold up the stop for good. The clock is read after the write, so the limit
    // cannot fall short of the deadline that was set.
    EXPECT_LE(*given_back.deadline, Clock::now() + TerminalSession::kGiveBackPatience);
    EXPECT_EQ(device.calls[before + 1].what, "stop");
  }
}

TEST(TerminalSessionEvents, OnceContinuedAfterAStopTheScreenIsRepaintedWhole) {
  ScriptedDevice device;
  TerminalSession session(device);
  ASSERT_EQ(session.Start(), std::nullopt);
  const Screen screen = ScreenWith("shown");
  session.Present(screen);
  const std::size_t before = device.calls.size();
  DeviceEvents stop;
  stop.stop = true;
  device.taken = {stop};
  session.Pause(0ms);
  // Three calls in a fixed order: the terminal given back, the stop, then the repaint. While the
  // program was stopped others may have written to the terminal, so a repaint of mere differences
  // would not do.
  ASSERT_EQ(device.calls.size(), before + 3);
  EXPECT_EQ(device.calls[before + 1].what, "stop");
  EXPECT_EQ(device.calls[before + 2].bytes, Repainted(screen, {25, 80, true}));
  EXPECT_FALSE(device.calls[before + 2].deadline.has_value());
}

// A stop noted during a write and a continue taken later: the stop was
// answered already, and stopping now would wait for a continue that never
// comes.
TEST(TerminalSessionEvents, AStopAnsweredByALaterContinueIsNotActedOn) {
  ScriptedDevice device;
  TerminalSession session(device);
  ASSERT_EQ(session.Start(), std::nullopt);
  DeviceEvents stop;
  stop.stop = true;
  DeviceEvents continued = Reshaped();
  continued.continued = true;
  // The stop turns up while Present is writing and is left pending; the continue that the next
  // Pause takes cancels it.
  device.write_stalls = stop;
  session.Present(ScreenWith("shown"));
  device.taken = {continued};
  session.Pause(0ms);
  for (const ScriptedDevice::Call& call : device.calls) EXPECT_NE(call.what, "stop");

  // A stop after the continue still stands.
  DeviceEvents continued_then_stopped = continued;
  // With both flags in one set of events the stop counts as the later one, so it is acted on.
  continued_then_stopped.stop = true;
  device.write_stalls = stop;
  session.Present(ScreenWith("shown again"));
  device.taken = {continued_then_stopped};
  session.Pause(0ms);
  // Counts over the whole test: the first half added no stop, so the single one comes from the
  // second half.
  EXPECT_EQ(std::count_if(device.calls.begin(), device.calls.end(),
                          [](const ScriptedDevice::Call& call) { return call.what == "stop"; }),
            1);
}

TEST(TerminalSessionWrite, AWriteWaitsThroughEventsUntilOneEndsIt) {
  ScriptedDevice device;
  TerminalSession session(device);
  ASSERT_EQ(session.Start(), std::nullopt);
  // A resize reported in the middle of a write must not cut it short, or the rest of the text
  // would be lost.
  device.write_stalls = Reshaped();
  session.Present(ScreenWith("after a resize"));
  EXPECT_NE(device.Written().find("after a resize"), std::string::npos);
  for (const ScriptedDevice::Call& call : device.calls) {
    EXPECT_FALSE(call.deadline.has_value()) << "during play, as long as it takes";
  }
  // Only the end of the program breaks off a write, and it reaches the caller of Present as an
  // exception.
  device.write_stalls = DeviceEvents{kTerminated, false, false};
  const std::optional<ProgramEnd> end = EndOf([&] { session.Present(ScreenWith("never")); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->signal, kTerminated.signal);
}

TEST(TerminalSessionGiveBack, ShowsTheLastScreenOnceThenRestoresTheSettings) {
  for (const bool cells : {false, true}) {
    SCOPED_TRACE(cells ? "cells" : "bytes");
    ScriptedDevice device;
    device.draws_cells = cells;
    device.known_cursor = Position{1, 1};
    {
      TerminalSession session(device);
      ASSERT_EQ(session.Start(), std::nullopt);
      session.Present(ScreenWith("last"));
      // Drops what Start and Present recorded, so the two calls counted below can come only from
      // the destructor.
      device.calls.clear();
    }  // given back by the destructor
    ASSERT_EQ(device.calls.size(), 2u);
    EXPECT_EQ(device.calls[0].what, cells ? "draw" : "write");
    if (!cells) {
      ASSERT_TRUE(device.calls[0].deadline.has_value());
      EXPECT_NE(device.calls[0].bytes.find("\x1b[?25h"), std::string::npos);
    }
    EXPECT_EQ(device.calls[1].what, "restore");
  }
  ScriptedDevice device;
  TerminalSession session(device);
  ASSERT_EQ(session.Start(), std::nullopt);
  // Nothing has been presented yet, so the hand-back leaves the cursor where the user had it.
  EXPECT_EQ(device.fault_hand_back, "\x1b(B\x1b[0m\x1b[?25h") << "the cursor not moved";
  session.Present(ScreenWith("last"));
  // For a fault: at once, with the cursor where the screen has it.
  EXPECT_EQ(device.fault_hand_back, "\x1b[r\x1b[3;9H\x1b(B\x1b[0m\x1b[?25h");
  session.GiveBack(ScreenWith("last"));
  // The second call must do nothing, since restoring twice could undo settings changed in between.
  session.GiveBack(ScreenWith("last"));
  EXPECT_EQ(device.calls.back().what, "restore");
  EXPECT_EQ(std::count_if(device.calls.begin(), device.calls.end(),
                          [](const ScriptedDevice::Call& call) { return call.what == "restore"; }),
            1)
      << "given back once";
}

TEST(TerminalSessionKeys, AKeyForReadsOnlyIsCodeZeroToReadKeyAndNothingToPollKey) {
  ScriptedDevice device;
  device.known_cursor = Position{1, 1};
  TerminalSession session(device);
  ASSERT_EQ(session.Start(), std::nullopt);
  device.event_keys = {kReadsOnly, Key{'k', 0}};
  device.script = {{"", {}, {}}};
  // PollKey passes over the key meant for reads and returns the k behind it, so a polling caller
  // is not told of a key press.
  EXPECT_EQ(session.PollKey(), "k");
  device.event_keys = {kReadsOnly};
  // One character of code zero, not an empty Text, which is what PollKey returns when there is no
  // key.
  EXPECT_EQ(session.ReadKey(), Text(1, '\0'));
}

}  // namespace
}  // namespace tavrin::console
