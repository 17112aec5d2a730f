#pragma once

#include "state/game_state.hpp"

// Where everything on the game board stands, for the board that draws it, the
// main program that reads the entries there, and the tests that look at it.
namespace tavrin::screens::board_layout {

struct Label {
  int row;
  int col;
  const char* text;
};

inline constexpr Label kLabels[] = {
    {3, 8, "Hi-score:"},    {5, 8, "Your score:"},    {7, 8, "Last guess:"},
    {3, 51, "Game #"},      {5, 51, "Try #"},         {7, 51, "Current level:"},
    {9, 51, "Range: 1 to"}, {11, 51, "Maximum try:"}, {13, 8, "Enter your guess:"},
};

// A value of the panel: blanked over `width` columns, then written as FieldText.
struct Field {
  int row;
  int col;
  int width;
  float state::GameState::*value;
};

inline constexpr Field kFields[] = {
    {3, 18, 6, &state::GameState::HiScore},   {5, 20, 6, &state::GameState::Score},
    {7, 20, 4, &state::GameState::LastGuess}, {3, 57, 2, &state::GameState::RoundNo},
    {5, 56, 3, &state::GameState::TryNo},     {7, 66, 3, &state::GameState::Level},
    {9, 63, 4, &state::GameState::Range},     {11, 64, 3, &state::GameState::MaxTry},
};

// The line of the left box that tells how the last guess went.
struct MessageLine {
  int row;
  int col;
  int width;
};

inline constexpr MessageLine kMessage{8, 8, 19};

// Where a number is typed: up to `digits` digits from (row, col); the panel
// blanks `width` columns there.
struct Entry {
  int row;
  int col;
  int digits;
  int width;
};

inline constexpr Entry kGuessEntry{13, 26, 3, 4};
inline constexpr Entry kLevelEntry{17, 21, 2, 2};

// A line below the boxes that a round or the end of a game writes from (row,
// col), blanked over `width` columns when it goes again (0: it stays until the
// board is drawn anew).
struct PromptLine {
  int row;
  int col;
  int width;
};

inline constexpr PromptLine kLevelPrompt{17, 8, 19};  // with the level entry's digits
inline constexpr PromptLine kLevelChoice{18, 8, 20};
inline constexpr PromptLine kFinalScore{17, 8, 0};
inline constexpr PromptLine kHighScoreVerdict{19, 8, 0};
inline constexpr PromptLine kPlayAgain{21, 8, 27};  // blanked for the farewell

}  // namespace tavrin::screens::board_layout
