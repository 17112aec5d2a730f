#pragma once

#include <functional>

#include "console/port/console.hpp"
#include "state/game_state.hpp"

namespace tavrin::store {

class ScoreFile;
class ScoreLog;

// What became of a high score offered to the file at the end of a game.
enum class SaveOutcome {
  // It beat the value the file held and is the file's now.
  kWritten,
  // The file held as much or more, saved meanwhile by another game; HiScore is
  // that value now.
  kBeaten,
};

// Keeps HiScore between runs in HISCORE.DAT. Each operation opens the file,
// does its work and closes it again before it returns, on every path. Every
// new high score and every reset it writes goes to `log`, when there is one.
class HighScoreStore {
 public:
  HighScoreStore(ScoreFile& file, console::Console& console, ScoreLog* log = nullptr)
      : file_(file), console_(console), log_(log) {}

  // Sets HiScore from the file, making the file anew when it cannot be read
  // (unless another game made it meanwhile: then its value stands).
  void LoadHighScore(state::GameState& state);
  // Sets HiScore to what the file holds now, read as LoadHighScore reads it,
  // so that a game ends against the high score other games have left there,
  // not one they have since beaten or reset. When the file cannot be read,
  // HiScore keeps its value and nothing is shown or made.
  void RefreshHighScore(state::GameState& state);
  // Offers HiScore, a game's score that beat it, to the file. While the file is
  // held, its value is read again, and HiScore goes in only when it beats that
  // value too. `announce` runs just before the write and before the report of
  // any failure, so that the report stands below what it showed; it does not
  // run when the file held as much or more. A failure ends the process through
  // StopOnFailure.
  SaveOutcome SaveHighScore(state::GameState& state, const std::function<void()>& announce);
  // Sets HiScore to 0 and writes it, the file held like a save holds it;
  // failures pass unnoticed.
  void ResetHighScore(state::GameState& state);
  // Reports `message` and ends the process in order.
  [[noreturn]] void StopOnFailure(const console::Text& message);

 private:
  ScoreFile& file_;
  console::Console& console_;
  ScoreLog* log_;
};

}  // namespace tavrin::store
