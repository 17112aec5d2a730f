#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin::testing {

// What a byte stream wrote while the DEC Special Graphics set was selected,
// other than its line letters and blanks (control sequences passed over), and
// how often it selected that set.
struct GraphicsUse {
  std::string other_than_lines;
  int selections = 0;
};

inline GraphicsUse UseOfDecGraphics(std::string_view bytes) {
  constexpr std::string_view kLinesAndBlank = " jklmqtux";
  GraphicsUse use;
  bool graphics = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    if (byte == '\x1b' && i + 2 < bytes.size() && bytes[i + 1] == '(') {
      graphics = bytes[i + 2] == '0';
      use.selections += graphics ? 1 : 0;
      i += 2;
    } else if (byte == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      for (i += 2; i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E);) ++i;
    } else if (graphics && static_cast<unsigned char>(byte) >= 0x20 &&
               kLinesAndBlank.find(byte) == std::string_view::npos) {
      use.other_than_lines += byte;
    }
  }
  return use;
}

}  // namespace tavrin::testing
