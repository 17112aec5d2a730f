/*
 * Checks how KeyOfEvent turns a Windows console key record into the key a PC keyboard would give
 * the game, or into nothing. Press builds a record from the fields of a Case, and the first test
 * compares the result for each row of kCases with the key listed there. The second test builds its
 * own records for key releases and for a digit typed under Alt.
 */
#include "platform/windows/key_event.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/keys/scan_codes.hpp"

namespace tavrin::platform {
namespace {

using console::Key;

constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
// The left Alt and left Ctrl stand for these keys held by themselves; the right Alt appears only
// in kAltGr.
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
// Windows reports AltGr as the right Alt with the left Ctrl. It must not count as Alt: AltGr+Q
// types '@', while Alt+Q gives no character but scan code 16.
constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

struct Case {
  std::string what;
  WORD virtual_key;
  WORD scan;
  // One UTF-16 unit, or 0 where the record carries no character. The key holds the code page 437
  // value instead, so U+00E9 becomes 130.
  wchar_t character;
  DWORD state;
  // A character and a scan code, one of them 0: Key{'q', 0} for a typed letter, Key{0, 16} for
  // Alt+Q. Key{0, 0} is still a key, one with no character the game knows, as for U+20AC; nullopt
  // means that no key came at all.
  std::optional<Key> key;
};

// Reads everything but what and key, so a caller that needs only the record can leave the key
// empty.
KEY_EVENT_RECORD Press(const Case& c, bool down = true) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = down ? TRUE : FALSE;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = c.virtual_key;
  event.wVirtualScanCode = c.scan;
  event.uChar.UnicodeChar = c.character;
  event.dwControlKeyState = c.state;
  return event;
}

// The records a PC keyboard's console gives, and the key each is to the game.
const Case kCases[] = {
    {"q", 'Q', 16, L'q', 0, Key{'q', 0}},
    {"Shift+Q", 'Q', 16, L'Q', kShift, Key{'Q', 0}},
    {"a digit", '7', 8, L'7', 0, Key{'7', 0}},
    {"Enter", VK_RETURN, 28, L'\r', 0, Key{13, 0}},
    {"keypad Enter", VK_RETURN, 28, L'\r', ENHANCED_KEY, Key{13, 0}},
    {"Backspace", VK_BACK, 14, L'\b', 0, Key{8, 0}},
    {"Tab", VK_TAB, 15, L'\t', 0, Key{9, 0}},
    {"Esc", VK_ESCAPE, 1, 27, 0, Key{27, 0}},
    // Keys that always type one character, given without it, as wine's
    // console gives a lone Esc from its terminal.
    {"Esc without its character", VK_ESCAPE, 1, 0, 0, Key{27, 0}},
    {"Enter without its character", VK_RETURN, 28, 0, 0, Key{13, 0}},
    {"Backspace without its character", VK_BACK, 14, 0, 0, Key{8, 0}},
    {"Shift+Tab without its character", VK_TAB, 15, 0, kShift, Key{0, console::scan::kShiftTab}},
    {"Ctrl+C", 'C', 46, 3, kCtrl, Key{3, 0}},
    {"Ctrl+2", '2', 3, 0, kCtrl, Key{0, console::scan::kCtrl2}},
    {"e acute", 'E', 18, L'\u00E9', 0, Key{130, 0}},
    {"a character code page 437 lacks", 'E', 18, L'\u20AC', kAltGr, Key{0, 0}},
    {"AltGr+Q", 'Q', 16, L'@', kAltGr, Key{'@', 0}},
    {"Shift+Tab", VK_TAB, 15, L'\t', kShift, Key{0, console::scan::kShiftTab}},
    {"F1", VK_F1, 59, 0, 0, Key{0, console::scan::kF1}},
    {"F10", VK_F10, 68, 0, 0, Key{0, console::scan::kF10}},
    {"F11", VK_F11, 87, 0, 0, Key{0, console::scan::kF11}},
    {"F12", VK_F12, 88, 0, 0, Key{0, console::scan::kF12}},
    {"Up", VK_UP, 72, 0, ENHANCED_KEY, Key{0, console::scan::kUp}},
    {"keypad Up", VK_UP, 72, 0, 0, Key{0, console::scan::kUp}},
    {"PgDn", VK_NEXT, 81, 0, ENHANCED_KEY, Key{0, console::scan::kPgDn}},
    {"Del", VK_DELETE, 83, 0, ENHANCED_KEY, Key{0, console::scan::kDel}},
    {"keypad 5", VK_CLEAR, 76, 0, 0, Key{0, console::scan::kKeypad5}},
    {"Shift+F1", VK_F1, 59, 0, kShift, Key{0, console::scan::kShiftF1}},
    {"Ctrl+F1", VK_F1, 59, 0, kCtrl, Key{0, console::scan::kCtrlF1}},
    {"Alt+F1", VK_F1, 59, 0, kAlt, Key{0, console::scan::kAltF1}},
    {"Ctrl+Left", VK_LEFT, 75, 0, kCtrl | ENHANCED_KEY, Key{0, console::scan::kCtrlLeft}},
    {"Shift+Up", VK_UP, 72, 0, kShift | ENHANCED_KEY, Key{0, console::scan::kUp}},
    {"Alt+Q", 'Q', 16, L'q', kAlt, Key{0, 16}},
    {"Alt+Shift+Q", 'Q', 16, L'Q', kAlt | kShift, Key{0, 16}},
    {"Alt+1", '1', 2, L'1', kAlt, Key{0, console::scan::kAlt1}},
    {"Alt+0", '0', 11, L'0', kAlt, Key{0, console::scan::kAlt0}},
    {"Alt+=", VK_OEM_PLUS, 13, L'=', kAlt, Key{0, console::scan::kAltEquals}},
    // Pressed alone or in combinations a PC keyboard has no code for.
    {"Shift", VK_SHIFT, 42, 0, kShift, std::nullopt},
    {"Ctrl", VK_CONTROL, 29, 0, kCtrl, std::nullopt},
    {"Caps Lock", VK_CAPITAL, 58, 0, 0, std::nullopt},
    {"Ctrl+Up", VK_UP, 72, 0, kCtrl | ENHANCED_KEY, std::nullopt},
    {"Alt+Home", VK_HOME, 71, 0, kAlt, std::nullopt},
    {"Alt+Backspace", VK_BACK, 14, L'\b', kAlt, std::nullopt},
    {"Alt+Esc without a character", VK_ESCAPE, 1, 0, kAlt, std::nullopt},
    {"Ctrl+Tab without a character", VK_TAB, 15, 0, kCtrl, std::nullopt},
    {"Ctrl+Break", VK_CANCEL, 70, 0, kCtrl, std::nullopt},
    {"Pause", VK_PAUSE, 69, 0, 0, std::nullopt},
    {"the first half of a character beyond U+FFFF", 0, 0, 0xD83D, 0, std::nullopt},
    {"its second half", 0, 0, 0xDE00, 0, Key{0, 0}},
};

TEST(KeyEventTest, EachRecordGivesThePcKey) {
  for (const Case& c : kCases) {
    // The row's name is printed on failure, as many rows differ only in their state or their
    // missing character.
    EXPECT_EQ(KeyOfEvent(Press(c)), c.key) << c.what;
  }
}

// Key{130, 0} stands in parentheses of its own because the macro would otherwise split its
// arguments at the comma inside the braces.
TEST(KeyEventTest, ReleasesGiveNothingButAnAltKeypadCharacter) {
  // The same record as the first row of kCases, but with the key going up; were it not ignored,
  // each keystroke would count twice.
  EXPECT_EQ(KeyOfEvent(Press({"q", 'Q', 16, L'q', 0, {}}, false)), std::nullopt);
  EXPECT_EQ(KeyOfEvent(Press({"F1", VK_F1, 59, 0, 0, {}}, false)), std::nullopt);
  // Alt, 1, 3, 0 on the keypad: the character comes with the release of Alt.
  EXPECT_EQ(KeyOfEvent(Press({"Alt", VK_MENU, 56, L'\u00E9', 0, {}}, false)), (Key{130, 0}));
  // This one is a press. The digit only adds to the number being typed, so it must not pass for
  // End or for an Alt combination; the character follows when Alt is released.
  EXPECT_EQ(KeyOfEvent(Press({"keypad 1 under Alt", VK_END, 79, 0, kAlt, {}})), std::nullopt);
}

}  // namespace
}  // namespace tavrin::platform
