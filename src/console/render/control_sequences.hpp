#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

#include "console/render/screen.hpp"

namespace tavrin::console {

// The control sequences the renderer sends. Each appender takes anything that
// takes `out += char` and `out += string_view`: the output string, or a
// ByteCount that prices a way of painting by the same code that makes it.
namespace sequences {
inline constexpr std::string_view kCsi = "\x1b[";
inline constexpr std::string_view kLightGreyOnBlack = "\x1b[0;37;40m";
inline constexpr std::string_view kResetAttributes = "\x1b[0m";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kSelectAscii = "\x1b(B";
inline constexpr std::string_view kSelectLineDrawing = "\x1b(0";
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
inline constexpr std::string_view kEraseToLineEnd = "\x1b[K";
inline constexpr std::string_view kEraseBelow = "\x1b[J";
inline constexpr std::string_view kResetScrollRegion = "\x1b[r";
}  // namespace sequences

// Counts the bytes it is given instead of keeping them.
struct ByteCount {
  ByteCount& operator+=(char) {
    ++size;
    return *this;
  }
  ByteCount& operator+=(std::string_view bytes) {
    size += bytes.size();
    return *this;
  }
  void append(std::size_t count, char) { size += count; }
  std::size_t size = 0;
};

template <typename Out>
void AppendDecimal(int value, Out& out) {
  std::array<char, 12> digits{};
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out += std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// A control sequence with one numeric parameter, which is left out when it is
// the default of 1.
template <typename Out>
void AppendCsi(int count, char final_byte, Out& out) {
  out += sequences::kCsi;
  if (count != 1) AppendDecimal(count, out);
  out += final_byte;
}

// Cursor position with every parameter that equals its default left out.
template <typename Out>
void AppendCursorPosition(Position target, Out& out) {
  out += sequences::kCsi;
  if (target.row != 1) AppendDecimal(target.row, out);
  if (target.col != 1) {
    out += ';';
    AppendDecimal(target.col, out);
  }
  out += 'H';
}

}  // namespace tavrin::console
