#pragma once

#include "console/port/console.hpp"
#include "game/random_source.hpp"
#include "screens/title.hpp"
#include "state/game_state.hpp"
#include "store/high_score_store.hpp"

namespace tavrin::game {

// The spine of the program: start-up, games of ten rounds until the player
// declines another, and the farewell. Owns the game's values and the random
// source for the life of the process.
class MainProgram {
 public:
  MainProgram(console::Console& console, store::HighScoreStore& store,
              screens::ResetOffer reset_offer)
      : console_(console), store_(store), reset_offer_(reset_offer) {}

  // Plays from the title screen to the farewell line. `time_of_day` seeds the
  // random source.
  void Run(float time_of_day);

  const state::GameState& State() const { return state_; }

 private:
  void PlayGame();
  // Returns true when the round ended the game.
  bool PlayRound();
  float ReadLevel();
  void EndGame();
  bool SavesNewHighScore();
  bool WantsAnotherGame();
  void SayFarewell();

  console::Console& console_;
  store::HighScoreStore& store_;
  screens::ResetOffer reset_offer_;
  state::GameState state_;
  RandomSource random_;
};

}  // namespace tavrin::game
