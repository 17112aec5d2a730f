#pragma once

#include "console/text/text.hpp"

namespace tavrin::console {

// The shown and stored form of a number: a sign position (blank or "-"), then
// at most seven significant digits in fixed or exponent form.
Text NumberText(float value);

// NumberText without its sign position, as the board's fields show values.
Text FieldText(float value);

// The value of the number at the start of a text, 0 when there is none; blanks
// inside the number are passed over, so "1 2" is 12. Throws
// ConsoleError(kOverflow) for a number beyond the range of a double.
double ParseNumber(const Text& text);

}  // namespace tavrin::console
