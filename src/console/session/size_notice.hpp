#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/keys/key_decoder.hpp"
#include "console/session/terminal_size.hpp"

namespace tavrin::console {

// What a terminal too small for the screen shows instead: one short notice of
// the size needed and the size found, broken into rows that fit it (and cut
// where even one word does not), as many as it has. Nothing for a terminal
// that holds the whole screen.
std::optional<std::vector<std::string>> SizeNotice(TerminalSize size);

// The same, as one line for the user once the program has given up waiting.
std::string SizeProblem(TerminalSize size);

// Whether a key typed while the notice is shown at start-up gives up waiting
// for a larger terminal: Q, Esc or Ctrl+C.
bool LeavesSizeNotice(Key key);

}  // namespace tavrin::console
