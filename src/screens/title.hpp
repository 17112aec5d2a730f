#pragma once

#include "console/console.hpp"
#include "state/game_state.hpp"
#include "store/high_score_store.hpp"

namespace tavrin::screens {

// The opening screen: offers the instructions page and a reset of the stored
// high score, and returns when the player is ready to play.
void ShowTitle(console::Console& console, state::GameState& state, store::HighScoreStore& store);

}  // namespace tavrin::screens
