#pragma once

#include "console/text/text.hpp"

namespace tavrin::state {

// The game's values. Every number is a float holding a whole value and is
// compared exactly; the field order is the record's own.
struct GameState {
  float RoundNo = 0;
  float TryNo = 0;
  float Level = 0;
  float MaxTry = 0;
  float Range = 0;
  float LastGuess = 0;
  float Secret = 0;
  console::Text Message;
  float Score = 0;
  float HiScore = 0;
};

// What the entry field returns when the player presses Q.
inline constexpr float QuitMarker = -1.0f;

}  // namespace tavrin::state

namespace tavrin::state {

// Clears every value of a game but HiScore, which carries from game to game.
void ResetGame(GameState& state);

}  // namespace tavrin::state
