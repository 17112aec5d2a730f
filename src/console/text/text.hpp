#pragma once

#include <cstddef>
#include <string>

namespace tavrin::console {

// A text is a run of code page 437 codes, one byte each. std::string compares
// through char_traits<char>, which orders bytes as unsigned char, so texts
// compare on their unsigned codes as they must.
using Text = std::string;

inline constexpr std::size_t kMaxTextLength = 32767;

// Capitals for a-z only; every other code, 128-255 included, stays as it is.
Text UpperCase(const Text& text);

// The code of the first character; the empty text is refused.
int FirstCode(const Text& text);

// n copies of one character; a negative count is refused.
Text Repeated(int count, char character);

}  // namespace tavrin::console
