/*
 * Small helpers on code page 437 texts; those with a precondition throw ConsoleError when it
 * fails.
 */
#include "console/text/text.hpp"

#include "console/text/console_error.hpp"

namespace tavrin::console {

Text UpperCase(const Text& text) {
  Text result = text;
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return result;
}

int FirstCode(const Text& text) {
  if (text.empty()) throw ConsoleError(kIllegalFunctionCall);
  // Without the unsigned step, codes 128-255 would come out negative where char is signed: 196 as
  // -60.
  return static_cast<unsigned char>(text.front());
}

Text Repeated(int count, char character) {
  if (count < 0 || static_cast<std::size_t>(count) > kMaxTextLength) {
    throw ConsoleError(kIllegalFunctionCall);
  }
  return Text(static_cast<std::size_t>(count), character);
}

}  // namespace tavrin::console
