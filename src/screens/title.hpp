#pragma once

#include "console/port/console.hpp"
#include "state/game_state.hpp"
#include "store/high_score_store.hpp"

namespace tavrin::screens {

// Whether the title screen offers to reset the stored high score. A host whose
// players share one score withholds it, so that no player can wipe everyone's.
enum class ResetOffer { kOffered, kWithheld };

// The opening screen: offers the instructions page and, unless withheld, a
// reset of the stored high score, and returns when the player is ready to play.
void ShowTitle(console::Console& console, state::GameState& state, store::HighScoreStore& store,
               ResetOffer reset_offer);

}  // namespace tavrin::screens
