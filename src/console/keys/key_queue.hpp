#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>

#include "console/keys/key_decoder.hpp"

namespace tavrin::console {

// The keys that have arrived and not yet been taken, oldest first: decoded
// from a terminal's bytes, or bytes taken as keys as they are when the
// keyboard is redirected. Every platform's terminal keeps its keys here.
class KeyQueue {
 public:
  using Clock = std::chrono::steady_clock;
  // How many keys can be typed ahead; further keys are lost.
  static constexpr std::size_t kTypeAhead = 4096;

  explicit KeyQueue(bool utf8) : decoder_(utf8) {}

  // Bytes a terminal sent, received at `now`.
  void Decode(std::span<const unsigned char> bytes, Clock::time_point now);
  // Bytes that are keys as they are.
  void PushBytes(std::span<const unsigned char> bytes);
  void Push(Key key);
  // Settles the start of a sequence whose rest has not come in time.
  void ExpireIfDue(Clock::time_point now);
  // When the held start of a sequence is to be settled; nothing while none is held.
  std::optional<Clock::time_point> EscapeDeadline() const;

  std::optional<Key> Take();
  void Clear() { keys_.clear(); }
  const std::deque<Key>& Waiting() const { return keys_; }
  // For the question where the cursor stands, whose answer comes as keys do.
  KeyDecoder& Decoder() { return decoder_; }

 private:
  void DropBeyondTypeAhead();

  KeyDecoder decoder_;
  std::deque<Key> keys_;
  Clock::time_point last_byte_at_{};
};

}  // namespace tavrin::console
