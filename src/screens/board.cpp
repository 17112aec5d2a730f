/*
 * Draws the game board in two layers. DrawBoard clears the screen and puts down the frames, labels
 * and title; UpdatePanel then rewrites the values between them without touching the frames, so the
 * board has to be drawn first. Labels and fields take their places from board_layout, but the
 * frames are placed here, so moving one means moving the other.
 */
#include "screens/board.hpp"

#include "console/text/line_drawing.hpp"
#include "console/text/number_text.hpp"
#include "screens/board_layout.hpp"
#include "tavrin/version.hpp"

namespace tavrin::screens {
namespace {

using namespace console::line_drawing;

constexpr int kLeftBoxCol = 7;
constexpr int kLeftBoxRun = 22;
constexpr int kRightBoxCol = 50;
constexpr int kRightBoxRun = 20;
// A right bar stands at box column + run + 1, under the corner: 7 + 22 + 1 = 30, and 50 + 20 + 1 =
// 71.
constexpr int kLeftBarCol = 30;
constexpr int kRightBarCol = 71;

console::Text BoxLine(char first, int run, char last) {
  return first + console::Repeated(run, kHorizontal) + last;
}

using namespace board_layout;

}  // namespace

void DrawBoard(console::Console& console) {
  console.ClearScreen();
  for (const Label& label : kLabels) console.PutLineAt(label.row, label.col, label.text);

  console.PutLineAt(2, kLeftBoxCol, BoxLine(kTopLeft, kLeftBoxRun, kTopRight));
  console.PutLineAt(4, kLeftBoxCol, BoxLine(kTeeRight, kLeftBoxRun, kTeeLeft));
  console.PutLineAt(6, kLeftBoxCol, BoxLine(kTeeRight, kLeftBoxRun, kTeeLeft));
  console.PutLineAt(9, kLeftBoxCol, BoxLine(kBottomLeft, kLeftBoxRun, kBottomRight));
  // No rule parts rows 7 and 8: the last guess and its message share a compartment.
  for (int row : {3, 5, 7, 8}) {
    console.PutLineAt(row, kLeftBoxCol, console::Text(1, kVertical));
    console.PutLineAt(row, kLeftBarCol, console::Text(1, kVertical));
  }

  console.PutLineAt(2, kRightBoxCol, BoxLine(kTopLeft, kRightBoxRun, kTopRight));
  for (int row : {4, 6, 8, 10}) {
    console.PutLineAt(row, kRightBoxCol, BoxLine(kTeeRight, kRightBoxRun, kTeeLeft));
  }
  console.PutLineAt(12, kRightBoxCol, BoxLine(kBottomLeft, kRightBoxRun, kBottomRight));
  for (int row = 3; row <= 11; row += 2) {
    console.PutLineAt(row, kRightBoxCol, console::Text(1, kVertical));
    console.PutLineAt(row, kRightBarCol, console::Text(1, kVertical));
  }

  console.PutLineAt(4, 37, "TAVRIN");
  console.PutLineAt(5, 38, console::Text("v") + kVersion);
}

void UpdatePanel(console::Console& console, const state::GameState& state) {
  for (const Field& field : kFields) {
    // Blanked first, or a shorter number would leave the end of a longer one standing.
    console.PutLineAt(field.row, field.col, console::Repeated(field.width, ' '));
    console.PutLineAt(field.row, field.col, console::FieldText(state.*field.value));
  }
  console.PutLineAt(kGuessEntry.row, kGuessEntry.col, console::Repeated(kGuessEntry.width, ' '));
  console.PutLineAt(kMessage.row, kMessage.col, console::Repeated(kMessage.width, ' '));
  // Not cut to length: beyond 19 characters a tail survives the next blanking, and a 23rd would
  // overwrite the bar at column 30.
  console.PutLineAt(kMessage.row, kMessage.col, state.Message);
}

}  // namespace tavrin::screens
