#include "console/keys/pc_keys.hpp"

#include <cstddef>
#include <iterator>
#include <string_view>

#include "console/keys/scan_codes.hpp"

namespace tavrin::console {
namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kEnter = 13;

// A function key with at least one modifier gives the code a PC keyboard
// gives, where Alt outweighs Ctrl and Ctrl outweighs Shift.
unsigned char ModifiedFunctionKey(unsigned char scan, PcModifiers modifiers) {
  constexpr int kF11Step = 2;  // Shift+F11, Shift+F12, Ctrl+F11, ...
  const int group = modifiers.alt ? 2 : modifiers.ctrl ? 1 : 0;
  if (scan >= scan::kF11) {
    return static_cast<unsigned char>(scan::kShiftF11 + group * kF11Step + (scan - scan::kF11));
  }
  constexpr unsigned char kFirsts[] = {scan::kShiftF1, scan::kCtrlF1, scan::kAltF1};
  return static_cast<unsigned char>(kFirsts[group] + (scan - scan::kF1));
}

// With at least one modifier, the cursor and editing keys keep their code
// with Shift alone; with Ctrl a PC keyboard has codes for six of them; Alt
// makes none of them a key.
std::optional<unsigned char> ModifiedEditingKey(unsigned char scan, PcModifiers modifiers) {
  if (modifiers.alt) return std::nullopt;
  if (!modifiers.ctrl) return scan;
  switch (scan) {
    case scan::kLeft:
      return scan::kCtrlLeft;
    case scan::kRight:
      return scan::kCtrlRight;
    case scan::kEnd:
      return scan::kCtrlEnd;
    case scan::kPgDn:
      return scan::kCtrlPgDn;
    case scan::kHome:
      return scan::kCtrlHome;
    case scan::kPgUp:
      return scan::kCtrlPgUp;
    default:
      return std::nullopt;  // Ctrl+Up, Ctrl+Down, Ctrl+Ins, Ctrl+Del
  }
}

bool IsFunctionKey(unsigned char scan) {
  return (scan >= scan::kF1 && scan <= scan::kF10) || scan == scan::kF11 || scan == scan::kF12;
}

// Meta and the other higher bits have no counterpart on a PC keyboard.
std::optional<PcModifiers> DecodeModifier(int parameter) {
  constexpr int kShiftBit = 1;
  constexpr int kAltBit = 2;
  constexpr int kCtrlBit = 4;
  const int bits = parameter - 1;
  if (bits < 0 || bits > (kShiftBit | kAltBit | kCtrlBit)) return std::nullopt;
  return PcModifiers{(bits & kShiftBit) != 0, (bits & kAltBit) != 0, (bits & kCtrlBit) != 0};
}

}  // namespace

std::optional<unsigned char> PcScanWithModifiers(unsigned char scan, PcModifiers modifiers) {
  if (!modifiers.Any()) return scan;
  if (scan == scan::kKeypad5) return std::nullopt;
  if (IsFunctionKey(scan)) return ModifiedFunctionKey(scan, modifiers);
  return ModifiedEditingKey(scan, modifiers);
}

Key PlainKey(unsigned char byte) {
  if (byte == 0) return {0, scan::kCtrl2};
  if (byte == kDelete) return {kBackspace, 0};
  return {byte, 0};
}

std::optional<unsigned char> AltScan(unsigned char byte) {
  // The scan codes of Alt with a letter follow the rows of the PC keyboard.
  constexpr std::string_view kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr unsigned char kRowStarts[] = {16, 30, 44};
  if (byte >= '1' && byte <= '9') return static_cast<unsigned char>(scan::kAlt1 + (byte - '1'));
  if (byte == '0') return scan::kAlt0;
  if (byte == '-') return scan::kAltMinus;
  if (byte == '=') return scan::kAltEquals;
  if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
  for (std::size_t row = 0; row < std::size(kLetterRows); ++row) {
    const std::size_t at = kLetterRows[row].find(static_cast<char>(byte));
    if (at != std::string_view::npos) return static_cast<unsigned char>(kRowStarts[row] + at);
  }
  return std::nullopt;
}

// 1 and 4 are Find and Select, which the Linux console and screen send for
// Home and End; 7 and 8 are rxvt's.
std::optional<unsigned char> TildeScan(int number) {
  switch (number) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kIns;
    case 3:
      return scan::kDel;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPgUp;
    case 6:
      return scan::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<unsigned char>(scan::kF1 + (number - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<unsigned char>(scan::kF1 + 5 + (number - 17));
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return std::nullopt;  // F13 and up (Shift+F-keys on some terminals), paste markers, ...
  }
}

std::optional<unsigned char> LetterScan(unsigned char final_byte) {
  switch (final_byte) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'E':
    case 'G':  // the Linux console's keypad 5
      return scan::kKeypad5;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<unsigned char>(scan::kF1 + (final_byte - 'P'));
    default:
      return std::nullopt;
  }
}

std::optional<Key> Ss3Key(unsigned char final_byte) {
  if (const std::optional<unsigned char> found = LetterScan(final_byte)) return Key{0, *found};
  if (final_byte >= 'p' && final_byte <= 'y') {
    return Key{static_cast<unsigned char>('0' + (final_byte - 'p')), 0};
  }
  switch (final_byte) {
    case 'M':
      return Key{kEnter, 0};
    case 'I':
      return Key{'\t', 0};
    case 'X':
      return Key{'=', 0};
    case 'j':
      return Key{'*', 0};
    case 'k':
      return Key{'+', 0};
    case 'l':
      return Key{',', 0};
    case 'm':
      return Key{'-', 0};
    case 'n':
      return Key{'.', 0};
    case 'o':
      return Key{'/', 0};
    default:
      return std::nullopt;
  }
}

std::optional<unsigned char> ModifiedScan(unsigned char scan, int parameter) {
  const std::optional<PcModifiers> modifiers = DecodeModifier(parameter);
  if (!modifiers) return std::nullopt;
  return PcScanWithModifiers(scan, *modifiers);
}

}  // namespace tavrin::console
