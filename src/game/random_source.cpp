/*
 * Produces the secret numbers: SeedRandom sets the state, each NextRandom steps it and scales it
 * to a fraction, and PickNumber stretches that fraction over the round's range.
 */
#include "game/random_source.hpp"

#include <cmath>
#include <cstring>

namespace tavrin::game {
namespace {

constexpr std::uint32_t kModulus = 1u << 24;
constexpr std::uint32_t kMultiplier = 0xFD43FD;
constexpr std::uint32_t kIncrement = 0xC39EC3;

}  // namespace

void RandomSource::SeedRandom(double seed) {
  // memcpy rather than std::bit_cast, which not every standard library in use has.
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof seed);
  std::memcpy(&bits, &seed, sizeof bits);
  const auto high_word = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  const auto next_word = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  const std::uint32_t mixed = high_word ^ next_word;
  // The low byte survives seeding. From the start state it is 0, so a seed of 1.0 (top words 3FF0
  // and 0000 in hex) gives state 3FF000.
  state_ = (mixed << 8) | (state_ & 0xFF);
}

float RandomSource::NextRandom() {
  // Both factors are below 2^24, so the product needs up to 48 bits and would overflow 32.
  const std::uint64_t product = std::uint64_t{state_} * kMultiplier + kIncrement;
  state_ = static_cast<std::uint32_t>(product % kModulus);
  return static_cast<float>(state_) / static_cast<float>(kModulus);
}

void PickNumber(state::GameState& state, RandomSource& random) {
  const double u = random.NextRandom();
  // From state 0 the next u is about 0.7641; with Range 50 that makes 39.2, so the secret is 39.
  state.Secret = static_cast<float>(std::floor(u * state.Range + 1.0));
}

}  // namespace tavrin::game
