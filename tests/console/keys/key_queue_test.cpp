/*
 * Checks when KeyQueue settles a lone escape and what it does with keys once kTypeAhead of them
 * wait. The time is passed in as an argument, so no test has to sleep.
 */
#include "console/keys/key_queue.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tavrin::console {
namespace {

using Clock = KeyQueue::Clock;

std::span<const unsigned char> Bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(KeyQueue, ALoneEscapeIsSettledOnlyAtItsDeadline) {
  KeyQueue keys(true);
  const Clock::time_point typed = Clock::now();
  keys.Decode(Bytes("a\x1b"), typed);
  EXPECT_EQ(keys.Take(), (Key{'a', 0}));
  EXPECT_EQ(keys.Take(), std::nullopt);
  ASSERT_EQ(keys.EscapeDeadline(), typed + KeyDecoder::kEscapeTimeout);

  keys.ExpireIfDue(typed + KeyDecoder::kEscapeTimeout - std::chrono::milliseconds(1));
  EXPECT_EQ(keys.Take(), std::nullopt);
  // The deadline itself already counts as due; one millisecond earlier the escape was still held
  // back.
  keys.ExpireIfDue(typed + KeyDecoder::kEscapeTimeout);
  EXPECT_EQ(keys.Take(), (Key{27, 0}));
  EXPECT_EQ(keys.EscapeDeadline(), std::nullopt);
}

TEST(KeyQueue, KeysBeyondTheTypeAheadAreLostAndTheFirstTypedKept) {
  KeyQueue keys(true);
  for (std::size_t i = 0; i < KeyQueue::kTypeAhead; ++i) keys.PushBytes(Bytes("1"));
  // Each of the three ways in is tried on the full queue, since the limit must hold for all of
  // them.
  keys.PushBytes(Bytes("2"));
  keys.Push(Key{0, 72});
  keys.Decode(Bytes("3"), Clock::now());
  EXPECT_EQ(keys.Waiting().size(), KeyQueue::kTypeAhead);
  EXPECT_EQ(keys.Waiting().back(), (Key{'1', 0}));
}

}  // namespace
}  // namespace tavrin::console
