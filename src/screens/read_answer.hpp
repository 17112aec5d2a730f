#pragma once

#include "console/port/console.hpp"
#include "console/text/text.hpp"

namespace tavrin::screens {

// One key answering a yes/no question, upper-cased, with Enter taken as "N".
console::Text ReadAnswer(console::Console& console);

}  // namespace tavrin::screens
