#pragma once

#include <cstdint>

namespace tavrin::console {

// Appends the UTF-8 bytes of `code_point` to `out`, anything that takes
// `out += char` (a string, or a counter that only prices the bytes).
template <typename Out>
void AppendUtf8(char32_t code_point, Out& out) {
  const auto value = static_cast<std::uint32_t>(code_point);
  const auto byte = [](std::uint32_t bits) { return static_cast<char>(bits); };
  if (value < 0x80) {
    out += byte(value);
  } else if (value < 0x800) {
    out += byte(0xC0 | (value >> 6));
    out += byte(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += byte(0xE0 | (value >> 12));
    out += byte(0x80 | ((value >> 6) & 0x3F));
    out += byte(0x80 | (value & 0x3F));
  } else {
    out += byte(0xF0 | (value >> 18));
    out += byte(0x80 | ((value >> 12) & 0x3F));
    out += byte(0x80 | ((value >> 6) & 0x3F));
    out += byte(0x80 | (value & 0x3F));
  }
}

}  // namespace tavrin::console
