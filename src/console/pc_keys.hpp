#pragma once

#include <optional>

namespace tavrin::console {

// Shift, Alt and Ctrl as a PC keyboard tells them; Meta and the rest have no
// counterpart there.
struct PcModifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;

  bool Any() const { return shift || alt || ctrl; }
};

// The code a PC keyboard gives for the key without a character whose plain
// scan code is `scan`, held with `modifiers`; nothing for a combination it has
// no code for (Ctrl+Up, Alt+Home, any modifier with the keypad's middle key).
std::optional<unsigned char> PcScanWithModifiers(unsigned char scan, PcModifiers modifiers);

}  // namespace tavrin::console
