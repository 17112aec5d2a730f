#pragma once

#include <cstdint>

#include "state/game_state.hpp"

namespace tavrin::game {

// A 24-bit linear congruential generator, seeded once from the time of day.
// Two runs that start at the same time of day draw the same numbers.
class RandomSource {
 public:
  static constexpr std::uint32_t kStartState = 5u * 65536u;

  // Bits 8-23 of the state become the XOR of the top two 16-bit words of the
  // seed's bit pattern.
  void SeedRandom(double seed);
  // The next value u, 0 <= u < 1, in steps of 2^-24.
  float NextRandom();
  std::uint32_t State() const { return state_; }

 private:
  std::uint32_t state_ = kStartState;
};

// Draws the round's secret, from 1 to Range.
void PickNumber(state::GameState& state, RandomSource& random);

}  // namespace tavrin::game
