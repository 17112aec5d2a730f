#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>

namespace tavrin::console {

// One key press: a character (code 1-255, or 0 for the NUL key itself) or, when
// `code` is 0 and `scan` is not, a key without a character and its PC scan code.
struct Key {
  unsigned char code = 0;
  unsigned char scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Turns the bytes a terminal sends into key presses. Pure: the caller reads
// the bytes and owns the clock; the decoder only says when it is waiting for
// the rest of a sequence.
class KeyDecoder {
 public:
  // How long a lone ESC waits for the byte that would make it a sequence.
  static constexpr std::chrono::milliseconds kEscapeTimeout{50};

  explicit KeyDecoder(bool utf8);

  // Appends the keys that `bytes` complete to `out`.
  void Feed(std::span<const unsigned char> bytes, std::deque<Key>& out);
  // True while bytes are held that may be the start of a longer sequence.
  bool Pending() const;
  // No byte followed within kEscapeTimeout: settle what is held.
  void Expire(std::deque<Key>& out);

 private:
  bool utf8_;
  std::string held_;
};

}  // namespace tavrin::console
