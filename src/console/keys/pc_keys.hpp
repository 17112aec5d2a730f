#pragma once

#include <optional>

#include "console/keys/key.hpp"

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

// What the bytes and sequences a terminal sends are on a PC keyboard.

// A byte below 128 on its own.
Key PlainKey(unsigned char byte);
// ESC and a byte below 128: Alt with that key; nothing for a byte no key of
// a PC keyboard sends with Alt.
std::optional<unsigned char> AltScan(unsigned char byte);
// CSI n ~, the VT220 editing and function keys.
std::optional<unsigned char> TildeScan(int number);
// The final letters that CSI and SS3 share: the cursor keys, Home, End, F1 to F4.
std::optional<unsigned char> LetterScan(unsigned char final_byte);
// SS3 and a final byte: the application-mode cursor keys, F1 to F4 and keypad.
std::optional<Key> Ss3Key(unsigned char final_byte);
// A key without a character under xterm's modifier parameter (1 + the Shift,
// Alt and Ctrl bits); nothing where the PC keyboard has no such key.
std::optional<unsigned char> ModifiedScan(unsigned char scan, int parameter);

}  // namespace tavrin::console
