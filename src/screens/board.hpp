#pragma once

#include "console/port/console.hpp"
#include "state/game_state.hpp"

namespace tavrin::screens {

// Clears the screen and draws what stays put during a game: the two framed
// boxes, their labels and the title.
void DrawBoard(console::Console& console);

// Rewrites every value field and the message line from the game's values, and
// clears the guess entry field.
void UpdatePanel(console::Console& console, const state::GameState& state);

}  // namespace tavrin::screens
