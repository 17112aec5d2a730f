#pragma once

namespace tavrin::console {

// One key press: a character (code 1-255, or 0 for the NUL key itself) or, when
// `code` is 0 and `scan` is not, a key without a character and its PC scan code.
// A character that code page 437 cannot show is code 0 with scan 0.
struct Key {
  unsigned char code = 0;
  unsigned char scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

}  // namespace tavrin::console
