#pragma once

#include <optional>

namespace tavrin::console {

// The Unicode code point that shows a code page 437 code. Codes 0-31 and 127
// map to their graphic glyphs (U+263A and so on), as on a PC text screen.
char32_t Cp437ToUnicode(unsigned char code);

// The code page 437 code that shows a Unicode code point, if there is one.
std::optional<unsigned char> UnicodeToCp437(char32_t code_point);

}  // namespace tavrin::console
