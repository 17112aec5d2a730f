/*
 * Checks the random generator, the secrets PickNumber derives from it and the time of day that can
 * seed it, all against fixed values. A seed settles the whole sequence, and each PickNumber uses
 * one draw and scales it to the range in the game state.
 */
#include "game/random_source.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "game/time_of_day.hpp"

namespace tavrin::game {
namespace {

// Seeds once and then draws count times, so the results are consecutive secrets of one game.
std::vector<float> Secrets(float time_of_day, float range, int count) {
  RandomSource random;
  random.SeedRandom(static_cast<double>(time_of_day));
  state::GameState state;
  state.Range = range;
  std::vector<float> secrets;
  for (int i = 0; i < count; ++i) {
    PickNumber(state, random);
    secrets.push_back(state.Secret);
  }
  return secrets;
}

TEST(RandomSource, MidnightDrawsTheKnownSequence) {
  RandomSource random;
  random.SeedRandom(0.0);
  EXPECT_EQ(random.State(), 0u);
  std::vector<std::uint32_t> states;
  for (int i = 0; i < 3; ++i) {
    random.NextRandom();
    states.push_back(random.State());
  }
  EXPECT_EQ(states, (std::vector<std::uint32_t>{12820163, 6000250, 1792853}));
  // A secret is the state times the range, divided by 2^24 and rounded down, plus 1: 12820163 * 50
  // / 16777216 is 38.2, which gives 39.
  EXPECT_EQ(Secrets(0, 50, 3), (std::vector<float>{39, 18, 6}));
}

TEST(RandomSource, NoonDrawsTheKnownSequence) {
  RandomSource random;
  random.SeedRandom(43200.0);
  EXPECT_EQ(random.State(), 22757u * 256u);
  const float u = random.NextRandom();
  EXPECT_EQ(random.State(), 9236419u);
  EXPECT_EQ(u, 9236419.0f / 16777216.0f);
  EXPECT_EQ(Secrets(43200, 50, 1), std::vector<float>{28});
  // The same draw of about 0.5505 at another range: 275.27 rounds down to 275, plus 1.
  EXPECT_EQ(Secrets(43200, 500, 1), std::vector<float>{276});
}

TEST(RandomSource, SecretsStayWithinTheRangeAtItsEdges) {
  // The largest state gives the range itself, state 0 gives 1.
  for (float range : {50.0f, 500.0f}) {
    RandomSource random;
    state::GameState state;
    state.Range = range;
    for (int i = 0; i < 100000; ++i) {
      PickNumber(state, random);
      ASSERT_GE(state.Secret, 1);
      ASSERT_LE(state.Secret, range);
      // Repeats the scaling in integers, to catch a float product rounded up across a whole
      // number. It needs 64 bits, as a 24-bit state times 500 can exceed 32.
      ASSERT_EQ(state.Secret,
                static_cast<float>(
                    (std::uint64_t{random.State()} * static_cast<std::uint64_t>(range)) >> 24) +
                    1);
    }
  }
}

TEST(TimeOfDay, GivesSecondsSinceMidnightToTheNearestFloat) {
  EXPECT_EQ(TimeOfDay({0, 0, 0, 0}), 0.0f);
  EXPECT_EQ(TimeOfDay({12, 0, 0, 0}), 43200.0f);
  EXPECT_EQ(TimeOfDay({0, 0, 1, 25}), 1.25f);
  EXPECT_EQ(TimeOfDay({0, 0, 0, 10}), 0.1f);
  // Above 65536 seconds a float steps by 1/128 second.
  EXPECT_EQ(TimeOfDay({23, 59, 59, 99}), 86399.9921875f);
}

}  // namespace
}  // namespace tavrin::game
