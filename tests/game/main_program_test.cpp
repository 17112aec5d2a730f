/*
 * Plays whole games through MainProgram::Run and checks the screen, the score file and the
 * program's state they leave. WholeGame joins a scripted terminal and an in-memory score file to
 * the store and the program, and Play feeds in the keys. The numbers to guess are known beforehand
 * because MidnightSecrets repeats the draws of a game run from time 0. Where fixed keys are not
 * enough, a player callback reads the screen and answers it. File contents, failures and players
 * must be set up before Play.
 */
#include "game/main_program.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/text/number_text.hpp"
#include "game/random_source.hpp"
#include "screens/board_layout.hpp"
#include "store/high_score_store.hpp"
#include "support/memory_score_file.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_terminal.hpp"

namespace tavrin::game {
namespace {

using testing::RowUtf8;

// BisectingPlayer knows a level prompt by the cursor standing here, so this must differ from the
// guess field's position.
constexpr console::Position kLevelPlace{screens::board_layout::kLevelEntry.row,
                                        screens::board_layout::kLevelEntry.col};
constexpr console::Position kGuessPlace{screens::board_layout::kGuessEntry.row,
                                        screens::board_layout::kGuessEntry.col};

// The secrets a game started at midnight draws, one per round, at the given ranges.
std::vector<int> MidnightSecrets(const std::vector<float>& ranges) {
  // One generator serves all the rounds, as in a game; seeding it again inside the loop would
  // repeat the first draw. Ranges are level times 50, in the order played.
  RandomSource random;
  random.SeedRandom(0.0);
  state::GameState state;
  std::vector<int> secrets;
  for (float range : ranges) {
    state.Range = range;
    PickNumber(state, random);
    secrets.push_back(static_cast<int>(state.Secret));
  }
  return secrets;
}

std::string Number(int value) {
  return std::to_string(value) + "\r";
}

// Members are built in the order of declaration: terminal and screen before the console that takes
// them, file before store, program last. The file starts at 500, so a test that needs another
// score to beat replaces it before Play.
class WholeGame : public ::testing::Test {
 protected:
  WholeGame()
      : console_(screen_, terminal_),
        store_(file_, console_),
        program_(console_, store_, screens::ResetOffer::kOffered) {}

  // Plays from the title ("n" skips it) to the end of the keys at midnight.
  void Play(const std::string& keys) {
    // Keys typed before Play come first: Type("ry") and then Play("1\rq") is read as r, y, n, 1,
    // Enter, q.
    terminal_.Type("n" + keys);
    try {
      // Run returns once another game is declined. Running out of keys throws ProgramEnd instead,
      // caught here so that the screen and state can still be checked.
      program_.Run(0);
    } catch (const console::ProgramEnd&) {
      ended_by_keyboard_ = true;
    }
  }

  std::string Row(int row) const { return RowUtf8(screen_, row); }

  testing::ScriptedTerminal terminal_;
  console::Screen screen_;
  console::Console console_;
  testing::MemoryScoreFile file_{" 500 \r\n"};
  store::HighScoreStore store_;
  MainProgram program_;
  bool ended_by_keyboard_ = false;
};

// Level 10 found on the first try gives (10 / 2 + 6 - 1 + 1) * 10 = 110; ten such rounds give
// 1100, which beats the 500 in the file.
TEST_F(WholeGame, TopScoreInEveryRoundSetsANewHighScore) {
  std::string keys;
  for (int secret : MidnightSecrets(std::vector<float>(10, 500))) keys += "10\r" + Number(secret);
  Play(keys + "n");

  EXPECT_FALSE(ended_by_keyboard_);
  EXPECT_EQ(program_.State().Score, 1100);
  EXPECT_EQ(program_.State().RoundNo, 10);
  EXPECT_EQ(program_.State().HiScore, 1100);
  EXPECT_EQ(file_.Content(), " 1100 \r\n");
  EXPECT_EQ(Row(17), "       Final score:  1100");
  EXPECT_EQ(Row(18), "");
  EXPECT_EQ(Row(19), "       You set a new high score of 1100");
  EXPECT_EQ(Row(20), "");
  EXPECT_EQ(Row(21), "       Thank-you for playing Tavrin  v2.20");
  EXPECT_EQ(Row(22), "");
  // The panel still shows the old high score: nothing redraws it after the save.
  EXPECT_EQ(Row(3), "      │Hi-score: 500         │                   │Game #10            │");
  EXPECT_EQ(screen_.Cursor(), (console::Position{22, 1}));
  EXPECT_EQ(screen_.BeepCount(), 0u);
}

// Plays as a person would: reads the prompts and the feedback off the screen and
// halves the range with every guess. Its levels are those where halving always
// finds the number within the tries allowed (level 3 allows 7 tries for 150
// numbers, which halving may need 8 for).
class BisectingPlayer {
 public:
  // Called for more keys once the typed ones have run out. A round's result shows only at the
  // prompt after the winning or last guess, so both the question for another game and the level
  // prompt call Settle before they are answered.
  std::string operator()(const console::Screen& screen) {
    if (testing::RowText(screen, 21).starts_with("       Want to play again?")) {
      Settle(screen);
      return "n";
    }
    if (screen.Cursor() == kLevelPlace) {
      Settle(screen);
      // The modulo keeps the index inside kLevels should an eleventh level be asked for.
      level_ = kLevels[round_++ % kLevels.size()];
      low_ = 1;
      high_ = level_ * 50;
      return Number(level_);
    }
    // Before a round's first guess, row 8 may hold an earlier message, which must not narrow the
    // new range.
    if (tries_ > 0) {
      if (Message(screen).starts_with("Too low <<<")) low_ = guess_ + 1;
      if (Message(screen).starts_with("Too High >>>")) high_ = guess_ - 1;
    }
    // At level 1 the first guess is (1 + 50) / 2 = 25; "Too low" makes the range 26 to 50 and the
    // next guess 38. The guess is counted as it is sent, so the winning one is included in the
    // score.
    guess_ = (low_ + high_) / 2;
    ++tries_;
    return Number(guess_);
  }

  int Score() const { return score_; }
  int RoundsWon() const { return rounds_won_; }

 private:
  static std::string Message(const console::Screen& screen) {
    // Index 7 is the first column inside the panel's border. substr throws on a shorter row, so
    // callers check tries_ first.
    return testing::RowText(screen, 8).substr(7, 19);
  }

  void Settle(const console::Screen& screen) {
    if (tries_ > 0 && Message(screen).starts_with("Right on ===")) {
      // Integer division matters: level 7 found on try 4 gives (3 + 6 - 4 + 1) * 7 = 42. This must
      // agree with the program's own scoring, which the test compares with it.
      score_ += (level_ / 2 + 6 - tries_ + 1) * level_;
      ++rounds_won_;
    }
    // Clearing the count keeps a round from being added twice if Settle runs again before the next
    // guess.
    tries_ = 0;
  }

  // Ten entries, one per round of a game; 10 stands twice because 3 is left out.
  static constexpr std::array<int, 10> kLevels = {1, 2, 4, 5, 6, 7, 8, 9, 10, 10};
  std::size_t round_ = 0;
  int level_ = 0;
  int low_ = 1;
  int high_ = 0;
  int guess_ = 0;
  int tries_ = 0;
  int score_ = 0;
  int rounds_won_ = 0;
};

TEST_F(WholeGame, BisectingPlayerWinsEveryRoundReadingTheScreen) {
  BisectingPlayer player;
  // std::ref makes the terminal call this very object; a copy would keep the counts to itself and
  // leave those read below at zero.
  terminal_.SetPlayer(std::ref(player));
  Play("");
  EXPECT_FALSE(ended_by_keyboard_);
  EXPECT_EQ(player.RoundsWon(), 10);
  EXPECT_EQ(program_.State().Score, static_cast<float>(player.Score()));
  EXPECT_EQ(Row(17), "       Final score:  " + std::to_string(player.Score()));
}

TEST_F(WholeGame, LevelPromptWaitsAtItsField) {
  Play("");
  // The keys run out at the level prompt, so the last frame is the one shown while waiting there.
  const console::Screen& shown = terminal_.LastFrame();
  EXPECT_EQ(RowUtf8(shown, 17), "       Enter level:");
  EXPECT_EQ(RowUtf8(shown, 18), "       Choose from 1 to 10");
  EXPECT_EQ(shown.Cursor(), kLevelPlace);
  EXPECT_TRUE(shown.CursorVisible());
  EXPECT_EQ(RowUtf8(shown, 3),
            "      │Hi-score: 500         │                   │Game #1             │");
  EXPECT_EQ(RowUtf8(shown, 5),
            "      │Your score: 0         │       v2.20       │Try #1              │");
}

// Level 1 allows 1 / 2 + 6 = 6 tries. Six wrong guesses lose the round, and the second round is
// left with Q at its first guess.
TEST_F(WholeGame, RoundLostOnTheLastTryLeavesItsMessageOverTheSideBar) {
  const int secret = MidnightSecrets({50})[0];
  const std::string wrong = Number(secret == 1 ? 2 : 1);
  std::string keys = "1\r";
  for (int i = 0; i < 6; ++i) keys += wrong;
  Play(keys + "1\rq");
  EXPECT_EQ(program_.State().Score, 0);
  EXPECT_EQ(program_.State().RoundNo, 2);
  EXPECT_EQ(program_.State().Message, "Sorry, too many guesses!");
  // The message has 24 characters and the panel is 22 wide, so it covers the border and one column
  // beyond it.
  EXPECT_EQ(Row(8), "      │Sorry, too many guesses!                  ├────────────────────┤");
  // The 1 is the wrong guess typed above, which holds while the number drawn at midnight is not
  // itself 1.
  EXPECT_EQ(Row(7), "      │Last guess: 1         │                   │Current level: 1    │");
  EXPECT_EQ(Row(19), "       Sorry, you missed the high score by 500 points.");
  EXPECT_EQ(Row(21), "       Want to play again? <y/N>");
}

// Five wrong guesses and then the right one score (1 / 2 + 6 - 6 + 1) * 1 = 1, the lowest a won
// round can give at level 1.
TEST_F(WholeGame, NumberFoundOnTheLastTryScoresTheLevel) {
  const int secret = MidnightSecrets({50})[0];
  const std::string wrong = Number(secret == 1 ? 2 : 1);
  std::string keys = "1\r";
  for (int i = 0; i < 5; ++i) keys += wrong;
  Play(keys + Number(secret) + "1\rq");
  EXPECT_EQ(program_.State().Score, 1);
  EXPECT_EQ(program_.State().Message, "Right on ===");
}

// Starting from 0 makes score and high score equal without a round won: the game misses by 0 and
// must not write the file.
TEST_F(WholeGame, QuitOnTheFirstGuessEndsTheGameUnscored) {
  file_.SetContent(" 0 \r\n");
  Play("7\rq");
  EXPECT_EQ(program_.State().Score, 0);
  EXPECT_EQ(program_.State().LastGuess, state::QuitMarker);
  EXPECT_EQ(program_.State().TryNo, 1);
  EXPECT_EQ(Row(7), "      │Last guess: 1         │                   │Current level: 7    │");
  EXPECT_EQ(Row(17), "       Final score:  0");
  EXPECT_EQ(Row(19), "       Sorry, you missed the high score by 0 points.");
  EXPECT_EQ(file_.Content(), " 0 \r\n");
  EXPECT_EQ(file_.Writes(), 0);
}

// Q drops the 1 typed before it and the entry starts over, so the level is 2 and not 12. Level 2
// then gives 2 / 2 + 6 = 7 tries and a range of 2 * 50 = 100.
TEST_F(WholeGame, QuitAtTheLevelPromptOnlyBeeps) {
  Play("1q2\r");
  EXPECT_EQ(screen_.BeepCount(), 1u);
  EXPECT_EQ(program_.State().Level, 2);
  EXPECT_EQ(program_.State().MaxTry, 7);
  EXPECT_EQ(program_.State().Range, 100);
  EXPECT_EQ(Row(17), "");
  EXPECT_EQ(Row(18), "");
  EXPECT_EQ(terminal_.LastFrame().Cursor(), kGuessPlace);
}

TEST_F(WholeGame, LevelFieldTakesOneToTenOnly) {
  // 0 and 11 each beep at Enter and stay until erased. Then 0 and 5 fill the field's two places,
  // the 3 is ignored, and 05 counts as 5.
  Play("0\r\b11\r\b\b053\r");
  EXPECT_EQ(screen_.BeepCount(), 2u);
  EXPECT_EQ(program_.State().Level, 5);
  EXPECT_EQ(Row(9), "      └──────────────────────┘                   │Range: 1 to 250     │");
}

// Level 1 on the first try scores (0 + 6 - 1 + 1) * 1 = 6, the same as the file; only a higher
// score is written.
TEST_F(WholeGame, ScoreEqualToTheHighScoreIsNoNewOne) {
  const int secret = MidnightSecrets({50})[0];
  file_.SetContent(" 6 \r\n");
  Play("1\r" + Number(secret) + "1\rq");
  EXPECT_EQ(program_.State().Score, 6);
  EXPECT_EQ(Row(19), "       Sorry, you missed the high score by 0 points.");
  EXPECT_EQ(file_.Writes(), 0);
}

struct PlayAgainCase {
  const char* name;
  // A std::string rather than a C string, since one case holds a NUL byte.
  std::string answers;
  int games;

  friend void PrintTo(const PlayAgainCase& c, std::ostream* out) { *out << c.name; }
};

class PlayAgain : public WholeGame, public ::testing::WithParamInterface<PlayAgainCase> {};

TEST_P(PlayAgain, TakesYesNoAndEnterAndIgnoresTheRest) {
  const PlayAgainCase& c = GetParam();
  // Each game is left at once; a second game answers with Enter.
  Play("1\rq" + c.answers + "1\rq\r");
  EXPECT_FALSE(ended_by_keyboard_);
  // One clear comes before the first game and one with each game, so two games make three.
  EXPECT_EQ(screen_.ClearCount(), 1u + static_cast<unsigned>(c.games));
  EXPECT_EQ(screen_.BeepCount(), 0u);
  EXPECT_EQ(Row(21), "       Thank-you for playing Tavrin  v2.20");
  EXPECT_NE(Row(10), "     Do you want instructions? <r/y/N>");
}

// The explicit length 2 keeps the H behind the NUL; without it the string would end at once. The
// final y is what starts the second game there.
INSTANTIATE_TEST_SUITE_P(
    Answers, PlayAgain,
    ::testing::Values(PlayAgainCase{"LowerY", "y", 2}, PlayAgainCase{"UpperY", "Y", 2},
                      PlayAgainCase{"LowerN", "n", 1}, PlayAgainCase{"UpperN", "N", 1},
                      PlayAgainCase{"Enter", "\r", 1},
                      PlayAgainCase{"OthersIgnored",
                                    std::string("x\x1b ") + std::string("\0H", 2) + "y", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The first game scores 110 and is left in round 2; y then starts a game that runs out of keys at
// its level prompt.
TEST_F(WholeGame, NextGameShowsTheNewHighScoreOnAFreshBoard) {
  file_.SetContent(" 0 \r\n");
  const int secret = MidnightSecrets({500})[0];
  Play("10\r" + Number(secret) + "1\rqy");
  EXPECT_TRUE(ended_by_keyboard_);
  EXPECT_EQ(file_.Content(), " 110 \r\n");
  EXPECT_EQ(screen_.ClearCount(), 3u);
  const console::Screen& shown = terminal_.LastFrame();
  EXPECT_EQ(RowUtf8(shown, 3),
            "      │Hi-score: 110         │                   │Game #1             │");
  EXPECT_EQ(RowUtf8(shown, 17), "       Enter level:");
  EXPECT_EQ(RowUtf8(shown, 19), "");
}

// Another player's game saved 200 while this one, which began from 0, made 110:
// this one is told by how much it missed, and the next board shows 200.
TEST_F(WholeGame, ScoreBeatenMeanwhileByAnotherGameIsNoNewOne) {
  file_.SetContent(" 0 \r\n");
  // The 200 arrives after this game has taken 0 as its high score, so the result has to come from
  // the file at the save: 200 - 110 = 90.
  file_.WriteBeforeNextOpening(" 200 \r\n");
  const int secret = MidnightSecrets({500})[0];
  Play("10\r" + Number(secret) + "1\rq");
  EXPECT_TRUE(ended_by_keyboard_);
  EXPECT_EQ(file_.Content(), " 200 \r\n");
  // Only this game's own writes count here, not the one that put 200 in the file.
  EXPECT_EQ(file_.Writes(), 0);
  EXPECT_EQ(program_.State().HiScore, 200);
  const console::Screen& shown = terminal_.LastFrame();
  EXPECT_EQ(RowUtf8(shown, 17), "       Final score:  110");
  EXPECT_EQ(RowUtf8(shown, 19), "       Sorry, you missed the high score by 90 points.");
  EXPECT_EQ(RowUtf8(shown, 21), "       Want to play again? <y/N>");
}

TEST_F(WholeGame, NextGameShowsTheHighScoreThatBeatThisOne) {
  file_.SetContent(" 0 \r\n");
  file_.WriteBeforeNextOpening(" 200 \r\n");
  const int secret = MidnightSecrets({500})[0];
  Play("10\r" + Number(secret) + "1\rqy");
  EXPECT_EQ(RowUtf8(terminal_.LastFrame(), 3),
            "      │Hi-score: 200         │                   │Game #1             │");
}

struct ChangedMeanwhileCase {
  const char* name;
  // What another game or the operator leaves in the file while this game is
  // played; nothing: from then on the file cannot be read.
  std::optional<std::string> file_meanwhile;
  // This game's score: 110 (the first number found at level 10) or 0.
  bool scores;
  // Row 19 without its indent of seven spaces.
  const char* told;
  const char* next_hi_score;
  const char* file_after;

  friend void PrintTo(const ChangedMeanwhileCase& c, std::ostream* out) { *out << c.name; }
};

class ChangedMeanwhile : public WholeGame,
                         public ::testing::WithParamInterface<ChangedMeanwhileCase> {};

// The game began against 500; the end of the game reads the file again and
// tells, and shows on the next board, what it holds by then.
TEST_P(ChangedMeanwhile, EndOfTheGameTellsWhatTheFileHoldsNow) {
  const ChangedMeanwhileCase& c = GetParam();
  const int secret = MidnightSecrets({500})[0];
  std::vector<std::string> seen;
  // The player is asked three times: at the first guess, where it changes the file; at the
  // question for another game, where row 19 holds the result; and at the next game's level prompt,
  // where row 3 is kept instead.
  terminal_.SetPlayer([&](const console::Screen& shown) -> std::string {
    seen.push_back(RowUtf8(shown, 19));
    if (seen.size() == 1) {
      if (c.file_meanwhile) {
        file_.SetContent(*c.file_meanwhile);
      } else {
        file_.FailReading();
      }
      return c.scores ? Number(secret) + "1\rq" : "q";
    }
    if (seen.size() == 2) return "y";
    seen.back() = RowUtf8(shown, 3);
    // No keys ends the input, so Run stops at the second game's level prompt.
    return "";
  });
  Play("10\r");
  // An assertion, because the indexing below needs all three entries.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], std::string("       ") + c.told);
  std::string hi_score = std::string("Hi-score: ") + c.next_hi_score;
  // Pads the text to the 22 columns between the panel's borders.
  hi_score.resize(22, ' ');
  EXPECT_EQ(seen[2], "      │" + hi_score + "│                   │Game #1             │");
  EXPECT_EQ(file_.Content(), c.file_after);
}

// ResetThenBeaten shows that 110 wins against the file's 0 although the game began against 500.
// Unreadable shows the fallback: the 500 known from the start still counts.
INSTANTIATE_TEST_SUITE_P(
    Files, ChangedMeanwhile,
    ::testing::Values(ChangedMeanwhileCase{"ResetByAnotherGame", " 0 \r\n", false,
                                           "Sorry, you missed the high score by 0 points.", "0",
                                           " 0 \r\n"},
                      ChangedMeanwhileCase{"ResetThenBeaten", " 0 \r\n", true,
                                           "You set a new high score of 110", "110", " 110 \r\n"},
                      ChangedMeanwhileCase{"RaisedFromOutside", " 900 \r\n", false,
                                           "Sorry, you missed the high score by 900 points.", "900",
                                           " 900 \r\n"},
                      ChangedMeanwhileCase{"Unreadable", std::nullopt, false,
                                           "Sorry, you missed the high score by 500 points.", "500",
                                           " 500 \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reset that opened the file but could not write it leaves HiScore at 0 and
// the file's line as it was; the end of the game goes by the file.
TEST_F(WholeGame, ResetThatFailedAfterTheOpeningIsNotTakenForTheFile) {
  file_.FailWriting("Disk full");
  // R at the title asks for the reset and y confirms it; the n that Play adds then passes the
  // title.
  terminal_.Type("ry");
  Play("1\rq");
  EXPECT_EQ(RowUtf8(terminal_.LastFrame(), 3),
            "      │Hi-score: 0           │                   │Game #1             │");
  EXPECT_EQ(Row(19), "       Sorry, you missed the high score by 500 points.");
  EXPECT_EQ(program_.State().HiScore, 500);
  EXPECT_EQ(file_.Content(), " 500 \r\n");
}

// Here the opening itself is refused, so HiScore is never set to 0 and the board keeps 500.
TEST_F(WholeGame, FailedResetLeavesTheHighScoreOnTheFirstBoard) {
  file_.FailOpenForWriting("Path/File access error");
  terminal_.Type("ry");
  Play("");
  EXPECT_EQ(RowUtf8(terminal_.LastFrame(), 3),
            "      │Hi-score: 500         │                   │Game #1             │");
  EXPECT_EQ(file_.Content(), " 500 \r\n");
}

TEST_F(WholeGame, FailedSaveReportsBelowTheEndOfGameLines) {
  file_.FailWriting("Disk full");
  std::string keys;
  for (int secret : MidnightSecrets(std::vector<float>(10, 500))) keys += "10\r" + Number(secret);
  // Keys typed before the report shows are discarded; one typed while it
  // waits ends the process.
  terminal_.TypeAtPause("x");
  bool key_pressed = false;
  terminal_.SetPlayer([&](const console::Screen& shown) -> std::string {
    // The x is given once, and only when the report is on the screen; a key handed over earlier
    // would be discarded like the one typed at the pause.
    if (key_pressed || RowUtf8(shown, 23) != "Hit any key to return to system") return "";
    key_pressed = true;
    return "x";
  });
  Play(keys);
  EXPECT_TRUE(key_pressed);
  EXPECT_EQ(Row(19), "       You set a new high score of 1100");
  EXPECT_EQ(Row(20), "");
  EXPECT_EQ(Row(21), "Disk full");
  EXPECT_EQ(Row(22), "");
  EXPECT_EQ(Row(23), "Hit any key to return to system");
  EXPECT_EQ(screen_.Cursor(), (console::Position{24, 1}));
  // Nothing left shows that the x typed at the pause was taken, though it did not end the wait.
  EXPECT_EQ(terminal_.KeysLeft(), 0u);
  EXPECT_EQ(file_.Content(), " 500 \r\n");
}

}  // namespace
}  // namespace tavrin::game
