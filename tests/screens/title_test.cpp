/*
 * Drives the title screen with scripted keys and checks the screen text, the high score in the
 * state and the score file. Run types the keys and calls ShowTitle, which either returns or is
 * stopped by ProgramEnd when it wants a key and none is left. The fixture starts with 1100 in both
 * the state and the file, so a reset shows up in each of them separately. Expected screens are put
 * together from the row lists below and padded with blanks to 25 rows.
 */
#include "screens/title.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

#include "store/high_score_store.hpp"
#include "support/memory_score_file.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_terminal.hpp"

namespace tavrin::screens {
namespace {

// Ten rows, so the question is on screen row 10, which is index 9 here.
const std::vector<std::string> kTitleRows = {
    "",
    "",
    "",
    "                                  TAVRIN  v2.20",
    "",
    "                                       by",
    "                                The Tavrin Makers",
    "",
    "",
    "     Do you want instructions? <r/y/N>",
};

const std::vector<std::string> kInstructionRows = {
    "     The object of the game is to guess a number in the fewest guesses. The",
    "     range of the number is determined by the level selected, from 1 to 10.",
    "     The range is determined by 50 times the level. So the range for level",
    "     7 would be 1 to 350. Score is determined by the level and guesses. The",
    "     higher the level and lower the guesses, the higher the score. Games",
    "     consist of 10 numbers with a maximum guess of determined by the level.",
    "     Hit 'Q' anytime to quit game in process.",
    "",
    "     Hit any key to begin",
};

constexpr const char* kResetPrompt = "     Are you sure you want to reset high-score? <y/N>";

std::vector<std::string> Blank(std::size_t rows) {
  return std::vector<std::string>(rows, "");
}

// Takes the first list by value and extends that copy, so the shared constants stay unchanged.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Title : public ::testing::Test {
 protected:
  Title() : console_(screen_, terminal_), store_(file_, console_) { state_.HiScore = 1100; }

  // Runs the title screen on `keys`; true when it ended, false when it was
  // still waiting for a key once the keys ran out.
  bool Run(const std::string& keys) {
    terminal_.Type(keys);
    try {
      ShowTitle(console_, state_, store_, reset_offer_);
      return true;
    } catch (const console::ProgramEnd&) {
      return false;
    }
  }

  testing::ScriptedTerminal terminal_;
  console::Screen screen_;
  console::Console console_;
  // Declared before store_, which is constructed from it.
  testing::MemoryScoreFile file_{" 1100 \r\n"};
  store::HighScoreStore store_;
  state::GameState state_;
  ResetOffer reset_offer_ = ResetOffer::kOffered;
};

TEST_F(Title, ShowsTheTitleAndAsks) {
  EXPECT_FALSE(Run(""));
  EXPECT_EQ(testing::ScreenUtf8(screen_), Concat(kTitleRows, Blank(15)));
  EXPECT_FALSE(screen_.CursorVisible());
}

TEST_F(Title, InstructionsPageEndsOnAnyKey) {
  // The length 2 keeps the null byte, which would otherwise end the string. Null and H together
  // count as one key: had just the null been taken, H would remain and KeysLeft would not be 0.
  EXPECT_TRUE(Run("y" + std::string("\0H", 2)));
  EXPECT_EQ(testing::ScreenUtf8(terminal_.LastFrame()),
            Concat(Concat(Concat(kTitleRows, {""}), kInstructionRows), Blank(5)));
  EXPECT_EQ(terminal_.KeysLeft(), 0u);
}

TEST_F(Title, ResetDialogShowsItsPromptBelowTheQuestion) {
  EXPECT_FALSE(Run("r"));
  EXPECT_EQ(testing::ScreenUtf8(screen_),
            Concat(Concat(kTitleRows, {"", kResetPrompt}), Blank(13)));
}

// The first instruction row lands on row 12, where the reset prompt was, so a prompt not fully
// erased would show through.
TEST_F(Title, ResetThenInstructionsLooksLikeInstructionsAlone) {
  EXPECT_FALSE(Run("ryy"));
  EXPECT_EQ(testing::ScreenUtf8(screen_),
            Concat(Concat(Concat(kTitleRows, {""}), kInstructionRows), Blank(5)));
}

// One key sequence and what it must lead to; `ends` is the result expected from Run.
struct TitleCase {
  const char* name;
  std::string keys;
  bool ends;
  float hi_score;
  std::string file;
  bool prompt_shown;  // the reset prompt on row 12 when the keys run out

  // Makes gtest print the case name instead of the keys, which hold control and null bytes.
  friend void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.name; }
};

class TitleKeys : public Title, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleKeys, AnswersInTheOrderTyped) {
  const TitleCase& c = GetParam();
  EXPECT_EQ(Run(c.keys), c.ends);
  EXPECT_EQ(state_.HiScore, c.hi_score);
  EXPECT_EQ(file_.Content(), c.file);
  EXPECT_EQ(testing::RowUtf8(screen_, 12) == kResetPrompt, c.prompt_shown);
  // The question stays on row 10 in all these cases, also under the reset prompt and above the
  // instructions.
  EXPECT_EQ(testing::RowUtf8(screen_, 10), kTitleRows[9]);
  EXPECT_EQ(screen_.BeepCount(), 0u);
}

// Keys are taken one by one. In "ryn", r asks, y sets the score and the file to 0, and n ends the
// screen. In "rrR" the later two are no answer to the prompt, so it stays. The case names become
// test names, so they must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Transitions, TitleKeys,
    ::testing::Values(
        TitleCase{"LowerN", "n", true, 1100, " 1100 \r\n", false},
        TitleCase{"UpperN", "N", true, 1100, " 1100 \r\n", false},
        TitleCase{"Enter", "\r", true, 1100, " 1100 \r\n", false},
        TitleCase{"OthersIgnored", std::string("x \x1b") + std::string("\0;", 2) + "5", false, 1100,
                  " 1100 \r\n", false},
        TitleCase{"ResetAsked", "r", false, 1100, " 1100 \r\n", true},
        TitleCase{"ResetDeclined", "rn", false, 1100, " 1100 \r\n", false},
        TitleCase{"ResetDeclinedByEnter", "R\r", false, 1100, " 1100 \r\n", false},
        TitleCase{"ResetDone", "ry", false, 0, " 0 \r\n", false},
        TitleCase{"ResetTwice", "RYRY", false, 0, " 0 \r\n", false},
        TitleCase{"RepeatedRIgnored", "rrR", false, 1100, " 1100 \r\n", true},
        TitleCase{"ResetThenPlay", "ryn", true, 0, " 0 \r\n", false},
        TitleCase{"InstructionsWaitForAKey", "y", false, 1100, " 1100 \r\n", false},
        TitleCase{"InstructionsEndedByTypedAhead", "yy", true, 1100, " 1100 \r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The second reset finds 0 already there and writes all the same.
TEST_F(Title, ResetTwiceWritesTheFileTwice) {
  EXPECT_FALSE(Run("ryry"));
  EXPECT_EQ(file_.Writes(), 2);
}

TEST_F(Title, FailedResetLooksLikeASuccessfulOne) {
  // The opening fails, so neither the score nor the file changes. The prompt still goes and no
  // error text appears, so the screen alone does not tell the player.
  file_.FailOpenForWriting("Path/File access error");
  EXPECT_FALSE(Run("ry"));
  EXPECT_EQ(state_.HiScore, 1100);
  EXPECT_EQ(file_.Content(), " 1100 \r\n");
  EXPECT_EQ(testing::RowUtf8(screen_, 12), "");
  EXPECT_EQ(testing::ScreenUtf8(screen_), Concat(kTitleRows, Blank(15)));
}

// A host has withheld the reset: the question does not offer it, at the same
// place, and R is a key like any other there.
TEST_F(Title, WithheldResetIsNeitherOfferedNorTaken) {
  // ShowTitle gets this value on each Run, so it has to be set before the loop.
  reset_offer_ = ResetOffer::kWithheld;
  std::vector<std::string> title = kTitleRows;
  title[9] = "     Do you want instructions? <y/N>";
  // (keys, whether they end the title screen, the screen they leave)
  const std::tuple<std::string, bool, std::vector<std::string>> cases[] = {
      {"rRy", false, Concat(Concat(Concat(title, {""}), kInstructionRows), Blank(5))},
      {"ryr", true, Concat(Concat(Concat(title, {""}), kInstructionRows), Blank(5))},
      {"r", false, Concat(title, Blank(15))},
      {"Rn", true, Concat(title, Blank(15))},
  };
  // The cases share one screen and terminal. "r" comes after two instruction pages and must still
  // show the bare title, so ShowTitle has to clear what was there.
  for (const auto& [keys, ends, shown] : cases) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(Run(keys), ends);
    EXPECT_EQ(testing::ScreenUtf8(ends ? terminal_.LastFrame() : screen_), shown);
    EXPECT_EQ(state_.HiScore, 1100);
    // The file must not even be opened, which is stricter than finding it unchanged.
    EXPECT_EQ(file_.Opens(), 0);
    EXPECT_EQ(screen_.BeepCount(), 0u);
  }
}

}  // namespace
}  // namespace tavrin::screens
