/*
 * Checks the Screen model by itself: how items of text move the cursor, when rows scroll, and
 * which cells count as written. Tests write through PutText, PutLine and PutNumber and read back
 * the cells, the cursor, the written marks and the scroll and beep counters. Rows and columns
 * start at 1, and a cursor that has filled column 80 rests at kPastEnd until the next item or line
 * end moves it down.
 */
#include "console/render/screen.hpp"

#include <gtest/gtest.h>

#include "console/text/console_error.hpp"
#include "support/screen_text.hpp"

namespace tavrin::console {
namespace {

// Both column bounds are inclusive, so 75 to 80 takes six characters from offset 74.
Text Cells(const Screen& screen, int row, int first_col, int last_col) {
  return testing::RowText(screen, row)
      .substr(static_cast<std::size_t>(first_col - 1),
              static_cast<std::size_t>(last_col - first_col + 1));
}

TEST(ScreenWrite, ItemThatDoesNotFitMovesToTheNextRowWhole) {
  Screen screen;
  // Only columns 75 to 80 are left, six cells for ten characters. The item goes to row 6 whole,
  // and the cells it passed over stay unwritten even though they read as blanks.
  screen.MoveCursor(5, 75);
  screen.PutText("0123456789");
  EXPECT_EQ(Cells(screen, 5, 75, 80), "      ");
  EXPECT_FALSE(screen.IsWritten(5, 75));
  EXPECT_EQ(Cells(screen, 6, 1, 10), "0123456789");
  EXPECT_EQ(screen.Cursor(), (Position{6, 11}));
}

TEST(ScreenWrite, ItemThatFitsExactlyEndsPastTheRow) {
  Screen screen;
  screen.MoveCursor(5, 75);
  screen.PutText("abcdef");
  EXPECT_EQ(Cells(screen, 5, 75, 80), "abcdef");
  EXPECT_EQ(screen.Cursor(), (Position{5, Screen::kPastEnd}));

  screen.PutText("g");
  EXPECT_EQ(screen.Cell(6, 1), 'g');
  EXPECT_EQ(screen.Cursor(), (Position{6, 2}));
}

TEST(ScreenWrite, LineEndPastTheRowMovesDownOneRowOnly) {
  Screen screen;
  screen.MoveCursor(5, 80);
  // Writing column 80 leaves the cursor past the end but still on row 5, so the line end makes the
  // only step down.
  screen.PutLine("x");
  EXPECT_EQ(screen.Cursor(), (Position{6, 1}));
}

TEST(ScreenWrite, ItemLongerThanARowRunsOnFromColumnOne) {
  Screen screen;
  screen.MoveCursor(3, 1);
  // Starting in column 1, 80 characters fill row 3 and the other 5 go to row 4, which leaves the
  // cursor in column 6.
  screen.PutText(Text(85, '#'));
  EXPECT_EQ(Cells(screen, 3, 1, 80), Text(80, '#'));
  EXPECT_EQ(Cells(screen, 4, 1, 6), "##### ");
  EXPECT_EQ(screen.Cursor(), (Position{4, 6}));
}

TEST(ScreenWrite, EmptyItemWritesNothingAndMovesNothing) {
  Screen screen;
  screen.MoveCursor(2, 80);
  screen.PutText("a");
  screen.PutText("");
  EXPECT_EQ(screen.Cursor(), (Position{2, Screen::kPastEnd}));
}

TEST(ScreenWrite, PutNumberWritesTheNumberTextAndOneBlank) {
  Screen screen;
  screen.MoveCursor(19, 43);
  // A number that is not negative has a blank where a minus sign would stand, so 45 takes four
  // cells and -1 takes three.
  screen.PutNumber(45);
  EXPECT_EQ(Cells(screen, 19, 43, 46), " 45 ");
  EXPECT_EQ(screen.Cursor(), (Position{19, 47}));

  screen.MoveCursor(1, 1);
  screen.PutNumber(-1);
  EXPECT_EQ(Cells(screen, 1, 1, 3), "-1 ");
  EXPECT_EQ(screen.Cursor(), (Position{1, 4}));
}

TEST(ScreenLineEnd, ScrollsOnlyFromTheLastTwoRows) {
  struct Case {
    int row;
    Position after;
    bool scrolls;
  };
  for (const Case& c : {Case{1, {2, 1}, false}, Case{23, {24, 1}, false}, Case{24, {24, 1}, true},
                        Case{25, {24, 1}, true}}) {
    SCOPED_TRACE(c.row);
    Screen screen;
    screen.MoveCursor(1, 1);
    screen.PutText("top");
    screen.MoveCursor(2, 1);
    screen.PutText("second");
    screen.MoveCursor(25, 1);
    screen.PutText("bottom");
    screen.MoveCursor(c.row, 10);
    screen.PutLine("");
    EXPECT_EQ(screen.Cursor(), c.after);
    EXPECT_EQ(screen.ScrollCount(), c.scrolls ? 1u : 0u);
    EXPECT_EQ(Cells(screen, 1, 1, 6), c.scrolls ? "second" : "top   ");
    EXPECT_EQ(Cells(screen, 25, 1, 6), "bottom");
    // The row scrolled in is blank and counts as written, unlike a cell the program has not
    // touched.
    if (c.scrolls) {
      EXPECT_EQ(testing::RowText(screen, 24), Text(80, ' '));
      EXPECT_TRUE(screen.IsWritten(24, 1));
    }
  }
}

TEST(ScreenStart, CursorOnTheLastRowMovesUpWithTheRowsAboveScrolling) {
  Screen screen({25, 7});
  EXPECT_EQ(screen.Cursor(), (Position{24, 7}));
  EXPECT_EQ(screen.ScrollCount(), 1u);
  EXPECT_FALSE(screen.CursorVisible());
}

TEST(ScreenMoveCursor, AcceptsTheScreenAndRefusesEverythingElse) {
  Screen screen;
  screen.MoveCursor(25, 1);
  EXPECT_EQ(screen.Cursor(), (Position{25, 1}));
  screen.MoveCursor(1, 80);
  EXPECT_EQ(screen.Cursor(), (Position{1, 80}));
  for (const Position& bad : {Position{0, 5}, Position{26, 1}, Position{5, 0}, Position{5, 81}}) {
    SCOPED_TRACE(::testing::Message() << bad.row << "," << bad.col);
    try {
      screen.MoveCursor(bad.row, bad.col);
      ADD_FAILURE() << "accepted";
    } catch (const ConsoleError& error) {
      EXPECT_STREQ(error.what(), "Illegal function call");
    }
    // A refused move must leave the cursor where the last accepted one put it.
    EXPECT_EQ(screen.Cursor(), (Position{1, 80}));
  }
}

TEST(ScreenClear, BlanksEveryRowHomesTheCursorAndKeepsVisibility) {
  Screen screen;
  screen.SetCursorVisible(true);
  screen.MoveCursor(25, 1);
  // Row 25 does not take part in scrolling, but a clear must blank it too.
  screen.PutText("status");
  screen.ClearScreen();
  for (int row = 1; row <= Screen::kRows; ++row)
    EXPECT_EQ(testing::RowText(screen, row), Text(80, ' '));
  EXPECT_TRUE(screen.IsWritten(25, 80));
  EXPECT_EQ(screen.Cursor(), (Position{1, 1}));
  EXPECT_TRUE(screen.CursorVisible());
}

TEST(ScreenBeep, CountsAndLeavesEverythingElse) {
  Screen screen;
  screen.MoveCursor(3, 4);
  screen.Beep();
  screen.Beep();
  EXPECT_EQ(screen.BeepCount(), 2u);
  EXPECT_EQ(screen.Cursor(), (Position{3, 4}));
  EXPECT_FALSE(screen.IsWritten(3, 4));
}

}  // namespace
}  // namespace tavrin::console
