#pragma once

#include <stdexcept>
#include <string>

namespace tavrin::console {

// A call the console refuses: a cursor position off the screen, a text operation
// outside its bounds, or a number too large to hold. The game never makes one,
// so reaching it is a programming fault reported with the console's own wording.
class ConsoleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOverflow = "Overflow";

}  // namespace tavrin::console
