/*
 * Checks the text and character codes that the board puts on an in-memory screen. DrawBoard paints
 * the frame and UpdatePanel fills in the fields from the game state, so a test sets the state,
 * calls UpdatePanel and compares rows or cells. Rows and columns count from 1 on the screen, but
 * from 0 inside the strings taken from a row.
 */
#include "screens/board.hpp"

#include <gtest/gtest.h>

#include "screens/board_layout.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_terminal.hpp"

namespace tavrin::screens {
namespace {

using testing::RowUtf8;

class Board : public ::testing::Test {
 protected:
  Board() : console_(screen_, terminal_) {}

  // ResetGame leaves HiScore alone, which is why a value set before it still shows in the panel:
  // 500 in the first test, beside zeros elsewhere.
  void StartGame(float hi_score) {
    state_.HiScore = hi_score;
    DrawBoard(console_);
    state::ResetGame(state_);
    UpdatePanel(console_, state_);
  }

  testing::ScriptedTerminal terminal_;
  console::Screen screen_;
  console::Console console_;
  state::GameState state_;
};

TEST_F(Board, StartOfAGameShowsTheEmptyBoard) {
  StartGame(500);
  const std::vector<std::string> expected = {
      "",
      "      ┌──────────────────────┐                   ┌────────────────────┐",
      "      │Hi-score: 500         │                   │Game #0             │",
      "      ├──────────────────────┤      TAVRIN       ├────────────────────┤",
      "      │Your score: 0         │       v2.20       │Try #0              │",
      "      ├──────────────────────┤                   ├────────────────────┤",
      "      │Last guess: 0         │                   │Current level: 0    │",
      "      │                      │                   ├────────────────────┤",
      "      └──────────────────────┘                   │Range: 1 to 0       │",
      "                                                 ├────────────────────┤",
      "                                                 │Maximum try: 0      │",
      "                                                 └────────────────────┘",
      "       Enter your guess:",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
  };
  EXPECT_EQ(testing::ScreenUtf8(screen_), expected);
  EXPECT_EQ(screen_.Cursor(), (console::Position{9, 1}));
  EXPECT_FALSE(screen_.CursorVisible());
}

TEST_F(Board, BoardUsesTheLineDrawingCodes) {
  StartGame(0);
  // Cells hold one-byte line-drawing codes, not Unicode: 218 at row 2, column 7 is what the UTF-8
  // view shows as ┌.
  EXPECT_EQ(screen_.Cell(2, 7), 218);
  EXPECT_EQ(screen_.Cell(2, 30), 191);
  EXPECT_EQ(screen_.Cell(4, 7), 195);
  EXPECT_EQ(screen_.Cell(4, 30), 180);
  EXPECT_EQ(screen_.Cell(9, 7), 192);
  EXPECT_EQ(screen_.Cell(9, 30), 217);
  EXPECT_EQ(screen_.Cell(2, 8), 196);
  EXPECT_EQ(screen_.Cell(8, 30), 179);
}

TEST_F(Board, LongMessageOverrunsTheSideBarUntilTheNextBoard) {
  StartGame(0);
  // The message has 24 characters and starts at column 8, so it ends at column 31, past the side
  // bar at column 30.
  state_.Message = "Sorry, too many guesses!";
  UpdatePanel(console_, state_);
  // The shorter message and its padding cover 19 columns, 8 to 26, so "sses!" stays in columns 27
  // to 31.
  state_.Message = "Too low <<<";
  UpdatePanel(console_, state_);
  EXPECT_EQ(RowUtf8(screen_, 8),
            "      │Too low <<<        sses!                  ├────────────────────┤");

  // UpdatePanel does not redraw the frame; drawing the board again brings back the bar at column
  // 30.
  DrawBoard(console_);
  UpdatePanel(console_, state_);
  EXPECT_EQ(RowUtf8(screen_, 8),
            "      │Too low <<<           │                   ├────────────────────┤");
}

TEST_F(Board, FieldsShowFieldText) {
  StartGame(1234567);
  state_.RoundNo = 10;
  state_.LastGuess = state::QuitMarker;
  state_.Score = 1100;
  UpdatePanel(console_, state_);
  EXPECT_EQ(RowUtf8(screen_, 3),
            "      │Hi-score: 1234567     │                   │Game #10            │");
  // Index 19 is column 20, just after the label. QuitMarker appears as 1, and the blanks after it
  // show that the field is padded over older digits.
  EXPECT_EQ(testing::RowText(screen_, 7).substr(19, 4), "1   ");
  EXPECT_EQ(testing::RowText(screen_, 5).substr(19, 6), "1100  ");
}

TEST_F(Board, PanelClearsTheGuessFieldOverFourColumns) {
  StartGame(0);
  using board_layout::kGuessEntry;
  console_.MoveCursor(kGuessEntry.row, kGuessEntry.col);
  console_.PutText("4567");
  UpdatePanel(console_, state_);
  // The four typed digits must be gone; the fifth column was blank before and must still be.
  EXPECT_EQ(testing::RowText(screen_, kGuessEntry.row).substr(kGuessEntry.col - 1, 5), "     ");
}

}  // namespace
}  // namespace tavrin::screens
