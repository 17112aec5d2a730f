#pragma once

#include "console/console.hpp"
#include "state/game_state.hpp"

namespace tavrin::store {

class ScoreFile;

// Keeps HiScore between runs in HISCORE.DAT. Each operation opens the file,
// does its work and closes it again before it returns, on every path.
class HighScoreStore {
 public:
  HighScoreStore(ScoreFile& file, console::Console& console) : file_(file), console_(console) {}

  // Sets HiScore from the file, making the file anew when it cannot be read.
  void LoadHighScore(state::GameState& state);
  // Writes HiScore; a failure ends the process through StopOnFailure.
  void SaveHighScore(const state::GameState& state);
  // Sets HiScore to 0 and writes it; failures pass unnoticed.
  void ResetHighScore(state::GameState& state);
  // Reports `message` and ends the process in order.
  [[noreturn]] void StopOnFailure(const console::Text& message);

 private:
  ScoreFile& file_;
  console::Console& console_;
};

}  // namespace tavrin::store
