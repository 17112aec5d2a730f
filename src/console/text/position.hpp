#pragma once

namespace tavrin::console {

// A place on the 80 x 25 screen, counted from 1 at the top-left corner.
struct Position {
  int row = 1;
  int col = 1;  // 81 stands for "past the end of the row"
  friend bool operator==(const Position&, const Position&) = default;
};

}  // namespace tavrin::console
