/*
 * Runs Play against a scripted device and checks how a run ends: its exit status, the farewell,
 * the failures reported and the order of calls on the device. Record notes a failure together with
 * the number of device calls made so far, which lets a test prove that the terminal was restored
 * before anything was reported. PlayTest resets that shared record before each test.
 */
#include "game/play.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/session/size_notice.hpp"
#include "support/memory_score_file.hpp"
#include "support/scripted_device.hpp"

namespace tavrin::game {
namespace {

using testing::ScriptedDevice;

constexpr std::string_view kFarewell = "Thank-you for playing Tavrin  v2.20";
// The terminal sequence that makes the cursor visible.
constexpr std::string_view kCursorShown = "\x1b[?25h";

// A fixed clock, so that runs do not depend on the time of day.
ClockReading Midnight() {
  return {};
}

// What the run reported, and how much the device had been told by then.
struct Reports {
  std::vector<std::string> failures;
  std::vector<std::size_t> calls_before;
};
Reports reports;
// Record is handed only the failure text and finds the device through this pointer. It must point
// to the device of the current run before Play is called, and a test with a device of its own has
// to set it again.
const ScriptedDevice* reporting_device = nullptr;

void Record(std::string_view failure) {
  reports.failures.emplace_back(failure);
  reports.calls_before.push_back(reporting_device->calls.size());
}

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports = {};
    reporting_device = &device_;
  }

  // The title passed over, level 1 entered with the keypad's Enter as a
  // terminal sends it (SS3 M), the game left with Q and not played again.
  void TypeAGameLeftAtOnce() {
    // One script step per key. The keypad's Enter is three bytes in a single step, so they arrive
    // together.
    for (const char* bytes : {"n", "1", "\x1bOM", "q", "n"})
      device_.script.push_back({bytes, {}, {}});
  }

  // Gives the index of the first write that holds the whole text, or the number of calls if there
  // is none; an index below calls.size() therefore means it was found.
  std::size_t FirstWriteWith(std::string_view text) const {
    for (std::size_t i = 0; i < device_.calls.size(); ++i) {
      if (device_.calls[i].what == "write" &&
          device_.calls[i].bytes.find(text) != std::string::npos) {
        return i;
      }
    }
    return device_.calls.size();
  }

  ScriptedDevice device_;
  testing::MemoryScoreFile file_;
};

TEST_F(PlayTest, PlaysToTheFarewellAndHandsTheTerminalBackLast) {
  TypeAGameLeftAtOnce();
  const console::ProgramEnd end = Play(device_, file_, Midnight, {}, Record);
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(end.signal, 0);
  EXPECT_TRUE(end.farewell);
  EXPECT_TRUE(reports.failures.empty());
  EXPECT_LT(FirstWriteWith(kFarewell), device_.calls.size());
  ASSERT_FALSE(device_.calls.empty());
  EXPECT_EQ(device_.calls.back().what, "restore");
}

TEST_F(PlayTest, HoldsTheFarewellOnTheScreenBeforeWaitingForOneMoreKey) {
  TypeAGameLeftAtOnce();
  // The sixth step, beyond the five that play the game, is the key awaited after the farewell.
  device_.script.push_back({"x", {}, {}});
  const console::ProgramEnd end =
      Play(device_, file_, Midnight, {screens::ResetOffer::kOffered, true}, Record);
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_TRUE(end.farewell);
  // The farewell, with the cursor shown, went out while the key was still to come.
  const std::size_t farewell = FirstWriteWith(kFarewell);
  ASSERT_LT(farewell, device_.calls.size());
  // One step left means the x had not been read when the farewell was written; the empty script
  // below shows that it was read afterwards.
  EXPECT_EQ(device_.calls[farewell].steps_left, 1U);
  EXPECT_NE(device_.Written(farewell).find(kCursorShown), std::string::npos);
  EXPECT_TRUE(device_.script.empty());
}

TEST_F(PlayTest, GivingUpAtTheNoticeIsReportedOnceTheTerminalIsBack) {
  // 20 by 60 is too small for the game, so the size notice comes up and the q answers that, not a
  // game prompt.
  device_.size = console::TerminalSize{20, 60};
  device_.script.push_back({"q", {}, {}});
  const console::ProgramEnd end = Play(device_, file_, Midnight, {}, Record);
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_FALSE(end.farewell);
  const std::string problem = console::SizeProblem({20, 60});
  EXPECT_EQ(end.failure, problem);
  ASSERT_EQ(reports.failures, std::vector<std::string>{problem});
  // The count taken at the report equals the final count, so no device call followed it; with
  // restore as the last call, the report came after it.
  EXPECT_EQ(reports.calls_before.front(), device_.calls.size());
  EXPECT_EQ(device_.calls.back().what, "restore");
}

TEST_F(PlayTest, KeysRunningOutEndTheRunWithoutAReport) {
  // The n passes the title and the keys end at the level prompt: status 0, but no farewell, as the
  // game was not played out.
  device_.script.push_back({"n", {}, {}});
  const console::ProgramEnd end = Play(device_, file_, Midnight, {}, Record);
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_FALSE(end.farewell);
  EXPECT_TRUE(reports.failures.empty());
  EXPECT_EQ(device_.calls.back().what, "restore");
}

TEST_F(PlayTest, AHostThatNeedsATerminalRefusesEitherSideRedirected) {
  const PlayOptions options{.require_terminal = true};
  for (const auto& [keyboard, screen] : {std::pair{false, true}, {true, false}, {false, false}}) {
    SCOPED_TRACE(::testing::Message() << "keyboard " << keyboard << ", screen " << screen);
    ScriptedDevice device;
    device.keyboard_is_terminal = keyboard;
    device.screen_is_terminal = screen;
    // This key is a probe: it must still be in the script afterwards, which shows that the refusal
    // came before any reading.
    device.script.push_back({"n", {}, {}});
    reporting_device = &device;
    reports = {};
    testing::MemoryScoreFile file;
    const console::ProgramEnd end = Play(device, file, Midnight, options, Record);
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(reports.failures,
              std::vector<std::string>{"this game needs a terminal: connect with ssh -t"});
    EXPECT_EQ(device.Written(), "");
    EXPECT_EQ(device.script.size(), 1U) << "no key read";
    EXPECT_EQ(file.Writes(), 0);
  }
  // With a terminal on both sides it plays as ever.
  reporting_device = &device_;
  // Drops the refusal recorded in the loop's last turn, so that the check for no failures speaks
  // of this run alone.
  reports = {};
  TypeAGameLeftAtOnce();
  const console::ProgramEnd end = Play(device_, file_, Midnight, options, Record);
  EXPECT_TRUE(end.farewell);
  EXPECT_TRUE(reports.failures.empty());
}

}  // namespace
}  // namespace tavrin::game
