#include "console/pc_keys.hpp"

#include "console/scan_codes.hpp"

namespace tavrin::console {
namespace {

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

}  // namespace

std::optional<unsigned char> PcScanWithModifiers(unsigned char scan, PcModifiers modifiers) {
  if (!modifiers.Any()) return scan;
  if (scan == scan::kKeypad5) return std::nullopt;
  if (IsFunctionKey(scan)) return ModifiedFunctionKey(scan, modifiers);
  return ModifiedEditingKey(scan, modifiers);
}

}  // namespace tavrin::console
