#pragma once

#include "console/console.hpp"
#include "console/text.hpp"

namespace tavrin::screens {

// One key answering a yes/no question, upper-cased, with Enter taken as "N".
console::Text ReadAnswer(console::Console& console);

}  // namespace tavrin::screens
