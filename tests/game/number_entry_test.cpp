/*
 * Checks how GetNumber turns keys into a number while it echoes digits, moves the caller's column,
 * beeps and handles Q. A table runs single entries against a scripted terminal and compares the
 * result, the field, the column and the beeps. Two further tests look at the cursor while a key is
 * awaited and at digits left by an earlier entry.
 */
#include "game/number_entry.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "state/game_state.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_terminal.hpp"

namespace tavrin::game {
namespace {

struct EntryCase {
  const char* name;
  std::string keys;
  float max_len;
  float max_value;
  float result;
  std::string field;  // what the field's columns show afterwards
  // The starting column 26 plus the digits still in the field: "42" gives 28, and leading zeros
  // count too, so "007" gives 29.
  float col_after;
  std::uint64_t beeps;

  friend void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }
};

class NumberEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(NumberEntry, ReturnsEchoesAndMovesTheColumn) {
  const EntryCase& c = GetParam();
  testing::ScriptedTerminal terminal(c.keys);
  console::Screen screen;
  console::Console console(screen, terminal);
  float col = 26;
  const float result = GetNumber(console, c.max_len, col, 13, c.max_value);
  EXPECT_EQ(result, c.result);
  // Screen columns count from 1 and the string from 0, so column 26 is index 25.
  EXPECT_EQ(testing::RowText(screen, 13).substr(25, c.field.size()), c.field);
  EXPECT_EQ(col, c.col_after);
  EXPECT_EQ(screen.BeepCount(), c.beeps);
  EXPECT_FALSE(screen.CursorVisible());
  EXPECT_EQ(terminal.KeysLeft(), 0u);
}

// In AboveMaxBeepsAndStays, 51 exceeds 50 and beeps at Enter but stays; Backspace removes the 1
// and 0 makes it 50. Digits beyond the length are dropped silently, so 1234 with three places
// gives 123.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumberEntry,
    ::testing::Values(EntryCase{"Plain", "42\r", 3, 50, 42, "42 ", 28, 0},
                      EntryCase{"EmptyEnterBeeps", "\r7\r", 3, 50, 7, "7", 27, 1},
                      EntryCase{"ZerosBeepAndStay", "000\r\b\b\b5\r", 3, 50, 5, "5  ", 27, 1},
                      EntryCase{"LeadingZeros", "007\r", 3, 7, 7, "007", 29, 0},
                      EntryCase{"FourthDigitIgnored", "1234\r", 3, 500, 123, "123 ", 29, 0},
                      EntryCase{"AboveMaxBeepsAndStays", "51\r\b0\r", 3, 50, 50, "50", 28, 1},
                      EntryCase{"MaxAndOneAccepted", "1\r", 2, 10, 1, "1", 27, 0},
                      EntryCase{"ThirdLevelDigitIgnored", "105\r", 2, 10, 10, "10 ", 28, 0},
                      EntryCase{"ElevenBeeps", "11\r\b\b05\r", 2, 10, 5, "05", 28, 1},
                      EntryCase{"BackspaceOnEmptyIsSilent", "\b\b3\r", 3, 50, 3, "3", 27, 0},
                      EntryCase{"BackspaceBlanksAndRewrites", "12\b4\r", 3, 50, 14, "14 ", 28, 0},
                      EntryCase{"QuitWithDigits", "12q", 3, 50, state::QuitMarker, "12", 28, 0},
                      EntryCase{"CapitalQuit", "Q", 3, 50, state::QuitMarker, "  ", 26, 0},
                      EntryCase{"OthersIgnoredSilently",
                                std::string("a\x1b\t :/Z\xe9\x82") + std::string("\0H", 2) + "9\r",
                                3, 50, 9, "9 ", 27, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberEntryScreen, CursorShowsOnlyWhileWaitingAtTheNextColumn) {
  testing::ScriptedTerminal terminal("12\b");
  console::Screen screen;
  console::Console console(screen, terminal);
  float col = 21;
  EXPECT_THROW(GetNumber(console, 2, col, 17, 10), console::ProgramEnd);
  // The last frame is the one shown while waiting for the key after Backspace.
  EXPECT_TRUE(terminal.LastFrame().CursorVisible());
  // Two digits and one Backspace from column 21 leave the cursor at 21 + 2 - 1 = 22.
  EXPECT_EQ(terminal.LastFrame().Cursor(), (console::Position{17, 22}));
  // One frame for each wait: before 1, before 2, before Backspace, and before the key that never
  // comes.
  EXPECT_EQ(terminal.Presents(), 4);
}

TEST(NumberEntryScreen, EarlierDigitsStayUntilOverwritten) {
  // "12", Q, then a new entry of "3": the field shows "32".
  testing::ScriptedTerminal terminal("12Q3\r");
  console::Screen screen;
  console::Console console(screen, terminal);
  float col = 21;
  EXPECT_EQ(GetNumber(console, 2, col, 17, 10), state::QuitMarker);
  // The first entry moved col past its two digits, so it is set back for the second to begin in
  // the same place. The result is 3 although 32 is shown: the value comes from the keys, not the
  // screen.
  col = 21;
  EXPECT_EQ(GetNumber(console, 2, col, 17, 10), 3);
  EXPECT_EQ(testing::RowText(screen, 17).substr(20, 2), "32");
}

}  // namespace
}  // namespace tavrin::game
