#include "screens/board.hpp"

#include "console/line_drawing.hpp"
#include "console/number_text.hpp"

namespace tavrin::screens {
namespace {

using namespace console::line_drawing;

constexpr int kLeftBoxCol = 7;
constexpr int kLeftBoxRun = 22;
constexpr int kRightBoxCol = 50;
constexpr int kRightBoxRun = 20;
constexpr int kLeftBarCol = 30;
constexpr int kRightBarCol = 71;

console::Text BoxLine(char first, int run, char last) {
  return first + console::Repeated(run, kHorizontal) + last;
}

struct Label {
  int row;
  int col;
  const char* text;
};

constexpr Label kLabels[] = {
    {3, 8, "Hi-score:"},    {5, 8, "Your score:"},    {7, 8, "Last guess:"},
    {3, 51, "Game #"},      {5, 51, "Try #"},         {7, 51, "Current level:"},
    {9, 51, "Range: 1 to"}, {11, 51, "Maximum try:"}, {13, 8, "Enter your guess:"},
};

struct Field {
  int row;
  int col;
  int width;
  float state::GameState::*value;
};

constexpr Field kFields[] = {
    {3, 18, 6, &state::GameState::HiScore},   {5, 20, 6, &state::GameState::Score},
    {7, 20, 4, &state::GameState::LastGuess}, {3, 57, 2, &state::GameState::RoundNo},
    {5, 56, 3, &state::GameState::TryNo},     {7, 66, 3, &state::GameState::Level},
    {9, 63, 4, &state::GameState::Range},     {11, 64, 3, &state::GameState::MaxTry},
};

constexpr int kGuessRow = 13;
constexpr int kGuessCol = 26;
constexpr int kGuessWidth = 4;
constexpr int kMessageRow = 8;
constexpr int kMessageCol = 8;
constexpr int kMessageWidth = 19;

}  // namespace

void DrawBoard(console::Console& console) {
  console.ClearScreen();
  for (const Label& label : kLabels) console.PutLineAt(label.row, label.col, label.text);

  console.PutLineAt(2, kLeftBoxCol, BoxLine(kTopLeft, kLeftBoxRun, kTopRight));
  console.PutLineAt(4, kLeftBoxCol, BoxLine(kTeeRight, kLeftBoxRun, kTeeLeft));
  console.PutLineAt(6, kLeftBoxCol, BoxLine(kTeeRight, kLeftBoxRun, kTeeLeft));
  console.PutLineAt(9, kLeftBoxCol, BoxLine(kBottomLeft, kLeftBoxRun, kBottomRight));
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
  console.PutLineAt(5, 38, "v2.20");
}

void UpdatePanel(console::Console& console, const state::GameState& state) {
  for (const Field& field : kFields) {
    console.PutLineAt(field.row, field.col, console::Repeated(field.width, ' '));
    console.PutLineAt(field.row, field.col, console::FieldText(state.*field.value));
  }
  console.PutLineAt(kGuessRow, kGuessCol, console::Repeated(kGuessWidth, ' '));
  console.PutLineAt(kMessageRow, kMessageCol, console::Repeated(kMessageWidth, ' '));
  console.PutLineAt(kMessageRow, kMessageCol, state.Message);
}

}  // namespace tavrin::screens
