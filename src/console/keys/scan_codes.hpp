#pragma once

// PC keyboard scan codes of the keys that have no character: what PollKey gives
// after the 0 of such a key.
namespace tavrin::console::scan {

inline constexpr unsigned char kNone = 0;   // a character with no code page 437 code
inline constexpr unsigned char kCtrl2 = 3;  // the NUL key, Ctrl+2 or Ctrl+Space
inline constexpr unsigned char kShiftTab = 15;
inline constexpr unsigned char kAltO = 24;
inline constexpr unsigned char kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr unsigned char kF10 = 68;
inline constexpr unsigned char kHome = 71;
inline constexpr unsigned char kUp = 72;
inline constexpr unsigned char kPgUp = 73;
inline constexpr unsigned char kLeft = 75;
inline constexpr unsigned char kKeypad5 = 76;  // the keypad's middle key without Num Lock
inline constexpr unsigned char kRight = 77;
inline constexpr unsigned char kEnd = 79;
inline constexpr unsigned char kDown = 80;
inline constexpr unsigned char kPgDn = 81;
inline constexpr unsigned char kIns = 82;
inline constexpr unsigned char kDel = 83;
inline constexpr unsigned char kShiftF1 = 84;  // Shift, Ctrl and Alt with F1 to F10: 84 to 113
inline constexpr unsigned char kCtrlF1 = 94;
inline constexpr unsigned char kAltF1 = 104;
inline constexpr unsigned char kCtrlLeft = 115;
inline constexpr unsigned char kCtrlRight = 116;
inline constexpr unsigned char kCtrlEnd = 117;
inline constexpr unsigned char kCtrlPgDn = 118;
inline constexpr unsigned char kCtrlHome = 119;
inline constexpr unsigned char kAlt1 = 120;  // Alt+1 to Alt+9 are 120 to 128
inline constexpr unsigned char kAlt0 = 129;
inline constexpr unsigned char kAltMinus = 130;
inline constexpr unsigned char kAltEquals = 131;
inline constexpr unsigned char kCtrlPgUp = 132;
inline constexpr unsigned char kF11 = 133;
inline constexpr unsigned char kF12 = 134;
inline constexpr unsigned char kShiftF11 = 135;  // then Shift+F12, Ctrl+F11, ... Alt+F12: 135-140
// No key of a PC keyboard has this one: with code 0, a key that a waiting read
// takes as code 0 and a poll passes over, for a system whose keyboard has one.
inline constexpr unsigned char kReadsOnly = 0xFF;

}  // namespace tavrin::console::scan
