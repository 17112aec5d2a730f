#pragma once

#include "console/text/text.hpp"

namespace tavrin::testing {

// The one-character text of a code from 0 to 255.
inline console::Text CharacterOf(unsigned char code) {
  return console::Text(1, static_cast<char>(code));
}

}  // namespace tavrin::testing
