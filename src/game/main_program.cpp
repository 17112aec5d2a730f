#include "game/main_program.hpp"

#include <cmath>

#include "game/number_entry.hpp"
#include "screens/board.hpp"
#include "screens/board_layout.hpp"
#include "screens/read_answer.hpp"
#include "screens/title.hpp"

namespace tavrin::game {
namespace {

using screens::board_layout::kFinalScore;
using screens::board_layout::kGuessEntry;
using screens::board_layout::kHighScoreVerdict;
using screens::board_layout::kLevelChoice;
using screens::board_layout::kLevelEntry;
using screens::board_layout::kLevelPrompt;
using screens::board_layout::kPlayAgain;

constexpr float kLastRound = 10;
constexpr float kTopLevel = 10;

// The entry field takes its settings as numbers of the game.
constexpr float AsNumber(int value) {
  return static_cast<float>(value);
}

}  // namespace

void MainProgram::Run(float time_of_day) {
  console_.SetCursorVisible(false);
  random_.SeedRandom(static_cast<double>(time_of_day));
  store_.LoadHighScore(state_);
  screens::ShowTitle(console_, state_, store_, reset_offer_);
  do {
    PlayGame();
  } while (WantsAnotherGame());
  SayFarewell();
}

void MainProgram::PlayGame() {
  screens::DrawBoard(console_);
  state::ResetGame(state_);
  screens::UpdatePanel(console_, state_);
  while (!PlayRound()) {
  }
  EndGame();
}

bool MainProgram::PlayRound() {
  state_.RoundNo = state_.RoundNo + 1;
  state_.TryNo = 1;
  screens::UpdatePanel(console_, state_);
  console_.PutLineAt(kLevelChoice.row, kLevelChoice.col, "Choose from 1 to 10");
  console_.PutLineAt(kLevelPrompt.row, kLevelPrompt.col, "Enter level:");
  state_.Level = ReadLevel();
  console_.PutLineAt(kLevelPrompt.row, kLevelPrompt.col,
                     console::Repeated(kLevelPrompt.width, ' '));
  console_.PutLineAt(kLevelChoice.row, kLevelChoice.col,
                     console::Repeated(kLevelChoice.width, ' '));
  state_.MaxTry = std::floor(state_.Level / 2) + 6;
  state_.Range = state_.Level * 50;
  screens::UpdatePanel(console_, state_);
  PickNumber(state_, random_);

  for (;;) {
    float col = AsNumber(kGuessEntry.col);
    state_.LastGuess = GetNumber(console_, AsNumber(kGuessEntry.digits), col,
                                 AsNumber(kGuessEntry.row), state_.Range);
    if (state_.LastGuess == state::QuitMarker) return true;
    if (state_.LastGuess < state_.Secret) {
      state_.Message = "Too low <<<";
    } else if (state_.LastGuess > state_.Secret) {
      state_.Message = "Too High >>>";
    } else {
      state_.Message = "Right on ===";
    }
    if (state_.LastGuess == state_.Secret) {
      state_.Score = (state_.MaxTry - state_.TryNo + 1) * state_.Level + state_.Score;
      return state_.RoundNo == kLastRound;
    }
    if (state_.TryNo == state_.MaxTry) {
      state_.Message = "Sorry, too many guesses!";
      return state_.RoundNo == kLastRound;
    }
    state_.TryNo = state_.TryNo + 1;
    screens::UpdatePanel(console_, state_);
  }
}

// Q does not leave the level entry: it beeps and asks again, the prompt kept.
float MainProgram::ReadLevel() {
  for (;;) {
    float col = AsNumber(kLevelEntry.col);
    const float level = GetNumber(console_, AsNumber(kLevelEntry.digits), col,
                                  AsNumber(kLevelEntry.row), kTopLevel);
    if (level != state::QuitMarker) return level;
    console_.Beep();
  }
}

void MainProgram::EndGame() {
  screens::UpdatePanel(console_, state_);
  console_.MoveCursor(kFinalScore.row, kFinalScore.col);
  console_.PutText("Final score: ");
  console_.PutNumber(state_.Score);
  console_.PutLine("");
  // Other games may have saved or reset since this one began.
  store_.RefreshHighScore(state_);
  console_.MoveCursor(kHighScoreVerdict.row, kHighScoreVerdict.col);
  if (!(state_.Score > state_.HiScore) || !SavesNewHighScore()) {
    console_.PutText("Sorry, you missed the high score by");
    console_.PutNumber(state_.HiScore - state_.Score);
    console_.PutLine("points.");
  }
  console_.PutLineAt(kPlayAgain.row, kPlayAgain.col, "Want to play again? <y/N>");
}

// The score beats the high score the file held a moment ago; whether it is a
// new high score is told by the file once it is held, as another game may have
// saved into it since. When it is not, HiScore is the one that beat it.
bool MainProgram::SavesNewHighScore() {
  state_.HiScore = state_.Score;
  const auto announce = [this] {
    console_.PutText("You set a new high score of");
    console_.PutNumber(state_.Score);
    console_.PutLine("");
  };
  return store_.SaveHighScore(state_, announce) == store::SaveOutcome::kWritten;
}

bool MainProgram::WantsAnotherGame() {
  for (;;) {
    const console::Text answer = screens::ReadAnswer(console_);
    if (answer == "Y") return true;
    if (answer == "N") return false;
  }
}

void MainProgram::SayFarewell() {
  console_.PutLineAt(kPlayAgain.row, kPlayAgain.col, console::Repeated(kPlayAgain.width, ' '));
  console_.PutLineAt(kPlayAgain.row, kPlayAgain.col, "Thank-you for playing Tavrin  v2.20");
}

}  // namespace tavrin::game
