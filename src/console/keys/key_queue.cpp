/*
 * Keys from every source join one bounded queue: the decoder appends straight to it, so the limit
 * is applied afterwards, cutting the newest keys.
 */
#include "console/keys/key_queue.hpp"

namespace tavrin::console {

void KeyQueue::Decode(std::span<const unsigned char> bytes, Clock::time_point now) {
  decoder_.Feed(bytes, keys_);
  // Each call restarts the wait, so a sequence arriving in pieces is settled only after a pause.
  last_byte_at_ = now;
  DropBeyondTypeAhead();
}

void KeyQueue::PushBytes(std::span<const unsigned char> bytes) {
  for (const unsigned char byte : bytes) keys_.push_back(Key{byte, 0});
  DropBeyondTypeAhead();
}

void KeyQueue::Push(Key key) {
  if (keys_.size() < kTypeAhead) keys_.push_back(key);
}

void KeyQueue::ExpireIfDue(Clock::time_point now) {
  const std::optional<Clock::time_point> deadline = EscapeDeadline();
  // The deadline itself counts as due: bytes received at 100 ms are settled from 150 ms on.
  if (!deadline || now < *deadline) return;
  decoder_.Expire(keys_);
  DropBeyondTypeAhead();
}

std::optional<KeyQueue::Clock::time_point> KeyQueue::EscapeDeadline() const {
  if (!decoder_.Pending()) return std::nullopt;
  return last_byte_at_ + KeyDecoder::kEscapeTimeout;
}

std::optional<Key> KeyQueue::Take() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

// The oldest keys are kept: they were typed first.
void KeyQueue::DropBeyondTypeAhead() {
  if (keys_.size() > kTypeAhead) keys_.resize(kTypeAhead);
}

}  // namespace tavrin::console
