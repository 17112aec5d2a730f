#include "platform/windows/key_event.hpp"

#include "console/keys/pc_keys.hpp"
#include "console/keys/scan_codes.hpp"
#include "console/text/cp437.hpp"

namespace tavrin::platform {
namespace {

// Make codes of the PC keyboard, which the console passes on as the virtual
// scan codes of its key records.
constexpr unsigned char kScanDigit1 = 2;  // then 2 to 9 and 0 up to 11
constexpr unsigned char kScanDigit0 = 11;
constexpr unsigned char kScanMinus = 12;
constexpr unsigned char kScanEquals = 13;
constexpr unsigned char kScanF11 = 87;
constexpr unsigned char kScanF12 = 88;

constexpr wchar_t kTab = 9;
constexpr wchar_t kEsc = 27;

bool InRange(unsigned char scan, unsigned char first, unsigned char last) {
  return scan >= first && scan <= last;
}

// The letter keys' make codes are their codes with Alt as well.
bool IsLetterKey(unsigned char scan) {
  return InRange(scan, 16, 25) || InRange(scan, 30, 38) || InRange(scan, 44, 50);
}

// Alt with a key of the top two rows of letters and digits; nothing for any
// other key, Alt+Backspace among them.
std::optional<unsigned char> AltScan(unsigned char scan) {
  if (IsLetterKey(scan)) return scan;
  if (InRange(scan, kScanDigit1, kScanDigit0)) {
    return static_cast<unsigned char>(console::scan::kAlt1 + (scan - kScanDigit1));
  }
  if (scan == kScanMinus) return console::scan::kAltMinus;
  if (scan == kScanEquals) return console::scan::kAltEquals;
  return std::nullopt;
}

// The plain code of a key without a character: the function keys, and the
// cursor and editing keys of both the grey block and the keypad.
std::optional<unsigned char> PlainScan(unsigned char scan) {
  using namespace console::scan;
  if (InRange(scan, kF1, kF10) || InRange(scan, kHome, kPgUp) || InRange(scan, kLeft, kRight) ||
      InRange(scan, kEnd, kDel)) {
    return scan;
  }
  if (scan == kScanF11) return kF11;
  if (scan == kScanF12) return kF12;
  return std::nullopt;
}

console::PcModifiers ModifiersOf(DWORD state) {
  return {(state & SHIFT_PRESSED) != 0, (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
          (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0};
}

bool IsHighSurrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::optional<console::Key> CharacterKey(wchar_t unit, unsigned char scan,
                                         console::PcModifiers modifiers) {
  if (IsHighSurrogate(unit)) return std::nullopt;
  // Beyond U+FFFF there is nothing in code page 437.
  if (IsLowSurrogate(unit)) return console::Key{0, console::scan::kNone};
  if (unit == kTab && modifiers.shift) return console::Key{0, console::scan::kShiftTab};
  // Right Alt is AltGr on many layouts, which the console reports as Ctrl and
  // Alt together: a character typed with it is that character.
  if (modifiers.alt && !modifiers.ctrl) {
    const std::optional<unsigned char> alt = AltScan(scan);
    if (!alt) return std::nullopt;
    return console::Key{0, *alt};
  }
  return console::Key{console::UnicodeToCp437(unit).value_or(0), 0};
}

// The character of a key that always types the same one, for a record that
// comes without it: wine's console gives a lone Esc read from its terminal as
// the virtual key alone. With Ctrl or Alt these keys type something else, or
// nothing, so only a plain or shifted key counts.
wchar_t CharacterOfKey(WORD virtual_key, console::PcModifiers modifiers) {
  if (modifiers.ctrl || modifiers.alt) return 0;
  switch (virtual_key) {
    case VK_ESCAPE:
      return kEsc;
    case VK_RETURN:
      return L'\r';
    case VK_BACK:
      return L'\b';
    case VK_TAB:
      return kTab;
    default:
      return 0;
  }
}

}  // namespace

std::optional<console::Key> KeyOfEvent(const KEY_EVENT_RECORD& event) {
  const auto scan = static_cast<unsigned char>(event.wVirtualScanCode);
  const console::PcModifiers modifiers = ModifiersOf(event.dwControlKeyState);
  const wchar_t unit = event.uChar.UnicodeChar != 0
                           ? event.uChar.UnicodeChar
                           : CharacterOfKey(event.wVirtualKeyCode, modifiers);
  if (!event.bKeyDown) {
    // A character typed as Alt and keypad digits comes with the release of Alt.
    if (event.wVirtualKeyCode == VK_MENU && unit != 0) return CharacterKey(unit, scan, {});
    return std::nullopt;
  }
  if (unit != 0) return CharacterKey(unit, scan, modifiers);
  // Ctrl+2 types the NUL character, which a console reports as no character.
  if (scan == kScanDigit1 + 1 && modifiers.ctrl && !modifiers.alt) {
    return console::Key{0, console::scan::kCtrl2};
  }
  const std::optional<unsigned char> plain = PlainScan(scan);
  if (!plain) return std::nullopt;
  const std::optional<unsigned char> code = console::PcScanWithModifiers(*plain, modifiers);
  if (!code) return std::nullopt;
  return console::Key{0, *code};
}

}  // namespace tavrin::platform
