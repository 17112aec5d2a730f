#pragma once

#include "console/port/console.hpp"

namespace tavrin::game {

// Reads a number of up to MaxLen digits typed at (Row, Col), echoing them.
// Returns the value once Enter is pressed on 1 to MaxValue, or QuitMarker as
// soon as Q is pressed. Col moves with the digits, so on return it stands just
// past the last digit kept; callers pass a fresh column every time.
float GetNumber(console::Console& console, float MaxLen, float& Col, float Row,
                const float& MaxValue);

}  // namespace tavrin::game
