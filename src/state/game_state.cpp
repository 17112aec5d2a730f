/*
 * Puts a game's values back to zero and empties its message, field by field, leaving HiScore out.
 */
#include "state/game_state.hpp"

namespace tavrin::state {

void ResetGame(GameState& state) {
  state.RoundNo = 0;
  state.TryNo = 0;
  state.Secret = 0;
  state.LastGuess = 0;
  state.Score = 0;
  state.Level = 0;
  state.Range = 0;
  state.Message.clear();
  state.MaxTry = 0;
}

}  // namespace tavrin::state
