#pragma once

namespace tavrin::console {

// The size a terminal reports, in character cells.
struct TerminalSize {
  int rows = 0;
  int cols = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

}  // namespace tavrin::console
