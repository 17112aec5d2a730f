/*
 * Runs the renderer against a terminal emulator and checks that the terminal shows what the Screen
 * model holds. A Rig joins the three: a test changes rig.screen, Render sends the bytes for the
 * difference and returns them, and ShowsModel compares the result. Cells the program has not
 * written keep what the terminal showed before, so many tests mix written and unwritten cells, or
 * use a 30 x 100 terminal, to catch an erase that reaches too far. Frames build on one another, as
 * the renderer remembers what it last sent.
 */
#include "console/render/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/render/screen.hpp"
#include "console/text/cp437.hpp"
#include "console/text/line_drawing.hpp"
#include "support/dec_graphics.hpp"
#include "support/render_rig.hpp"

namespace tavrin::console {

// Names the shape in test listings instead of dumping its bytes.
void PrintTo(const TerminalShape& shape, std::ostream* out) {
  *out << shape.cols << 'x' << shape.rows << (shape.utf8 ? " UTF-8" : " DEC graphics");
}

namespace {

using tavrin::testing::Occurrences;
using tavrin::testing::Rig;
using tavrin::testing::VtEmulator;

using namespace line_drawing;

// Moving first makes the position independent of earlier writes. Text too long for the rest of the
// row would move to the next row whole, so callers keep within column 80.
void PutAt(Screen& screen, int row, int col, const Text& text) {
  screen.MoveCursor(row, col);
  screen.PutText(text);
}

// The width counts both corners, so 24 gives 22 horizontals between them. It must be at least 2,
// or the subtraction turns into a huge unsigned length.
Text BoxLine(char first, int width, char last) {
  return first + Text(static_cast<std::size_t>(width - 2), kHorizontal) + last;
}

class RendererShapes : public ::testing::TestWithParam<TerminalShape> {};

INSTANTIATE_TEST_SUITE_P(Terminals, RendererShapes,
                         ::testing::Values(TerminalShape{25, 80, true},
                                           TerminalShape{25, 80, false},
                                           TerminalShape{30, 100, true},
                                           TerminalShape{30, 100, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows) +
                                  (info.param.utf8 ? "Utf8" : "DecGraphics");
                         });

TEST_P(RendererShapes, WritesShowAndWritingTheSameAgainCostsNothing) {
  Rig rig(GetParam());
  PutAt(rig.screen, 2, 7, BoxLine(kTopLeft, 24, kTopRight));
  PutAt(rig.screen, 3, 7, kVertical + Text("Hi-score: ~_`{|}") + kVertical);
  PutAt(rig.screen, 4, 7, BoxLine(kTeeRight, 24, kTeeLeft));
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The control codes in it are to appear as glyphs and must not act on the terminal.
  PutAt(rig.screen, 10, 1, Text("caf\x82 \x01\x7f\xdb\x00 end", 13));
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());

  PutAt(rig.screen, 3, 7, kVertical + Text("Hi-score: ~_`{|}") + kVertical);
  PutAt(rig.screen, 10, 1, "caf");
  EXPECT_EQ(rig.Render(), "");
}

TEST_P(RendererShapes, CellsNeverWrittenAreNeverTouched) {
  Rig rig(GetParam());
  PutAt(rig.screen, 5, 10, "A" + Text(30, ' ') + "B");
  PutAt(rig.screen, 6, 60, Text(21, ' '));  // blanks up to column 80
  PutAt(rig.screen, 7, 1, Text(20, ' '));
  PutAt(rig.screen, 25, 70, "    ");
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());

  // Both letters become blanks, which leaves columns 10 to 41 blank with unwritten cells on either
  // side. Erasing to the end of the line would be short but would also wipe columns 42 to 80.
  PutAt(rig.screen, 5, 10, " ");
  PutAt(rig.screen, 5, 41, " ");
  PutAt(rig.screen, 6, 75, "x");
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());
}

TEST_P(RendererShapes, ClearedScreenIsBlankAndNothingBeyondItIsErased) {
  Rig rig(GetParam());
  PutAt(rig.screen, 3, 3, "before");
  rig.Render();
  rig.screen.ClearScreen();
  PutAt(rig.screen, 12, 30, "after");
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());

  rig.screen.ClearScreen();
  PutAt(rig.screen, 12, 30, "again");
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());
}

TEST_P(RendererShapes, ScrollMovesUnwrittenCellsUpAndKeepsTheLastRow) {
  Rig rig(GetParam());
  PutAt(rig.screen, 3, 5, "three");
  PutAt(rig.screen, 25, 5, "last");
  rig.Render();

  // Each line end on row 24 scrolls rows 1 to 24 by one, so two lines carry "three" from row 3 to
  // row 1 while "last" stays on row 25.
  rig.screen.MoveCursor(24, 1);
  rig.screen.PutLine("first");
  rig.screen.PutLine("second");
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());

  rig.screen.MoveCursor(25, 40);
  rig.screen.PutLine("from the last row");
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());
}

TEST_P(RendererShapes, MoreScrollsThanRowsLeaveOnlyWhatWasWrittenSince) {
  Rig rig(GetParam());
  rig.screen.MoveCursor(24, 1);
  for (int line = 0; line < 30; ++line) rig.screen.PutLine("line " + std::to_string(line));
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());
}

TEST_P(RendererShapes, StartOnTheLastRowScrollsBeforeTheFirstWrite) {
  // A Screen started on row 25 moves its cursor to row 24 and counts one scroll, so the terminal
  // has to scroll before "hello" goes out.
  Rig rig(GetParam(), {25, 1});
  rig.screen.PutText("hello");
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());
}

TEST_P(RendererShapes, WriteEndingInColumn80NeverReliesOnWrapping) {
  Rig rig(GetParam());
  rig.screen.SetCursorVisible(true);
  // Ten characters from column 71 fill the row to column 80. An 80-column terminal then holds the
  // cursor there with a wrap pending, while a 100-column one moves on to 81, so the next position
  // cannot be left to the terminal.
  PutAt(rig.screen, 5, 71, "0123456789");
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());

  rig.screen.PutText("Z");
  PutAt(rig.screen, 25, 75, "ABCDEF");
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());

  PutAt(rig.screen, 5, 79, "yz");
  rig.screen.MoveCursor(5, 70);
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());
}

TEST_P(RendererShapes, InvalidateRepaintsEverythingWritten) {
  Rig rig(GetParam());
  // Clearing marks the whole screen as written, so the repaint has to replace every '#' put in
  // below.
  rig.screen.ClearScreen();
  PutAt(rig.screen, 2, 7, BoxLine(kTopLeft, 24, kTopRight));
  PutAt(rig.screen, 3, 8, "lower case");
  rig.screen.SetCursorVisible(true);
  rig.Render();

  // Whatever ran meanwhile left its own colours, character set and cursor.
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) rig.terminal.SetCell(row, col, U'#');
  }
  // These bytes bypass the renderer, whose record of the terminal is now wrong. Until ASCII is
  // selected again, lower case letters would come out as line graphics.
  rig.terminal.Feed("\x1b[0;31m\x1b(0\x1b[?25l\x1b[20;20H");
  rig.renderer.Invalidate();
  rig.Render();
  EXPECT_TRUE(rig.ShowsModel());
}

TEST_P(RendererShapes, InvalidateLeavesUnwrittenCellsAlone) {
  Rig rig(GetParam());
  PutAt(rig.screen, 8, 8, "only this");
  rig.Render();
  rig.renderer.Invalidate();
  EXPECT_NE(rig.Render(), "");
  EXPECT_TRUE(rig.ShowsModel());
}

// Started on an 80 x 25 terminal that then grew: the repaint after the new
// shape is told erases nothing beyond the program's cells.
TEST(Renderer, AfterReshapingToALargerTerminalErasesOnlyTheProgramsCells) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    Rig rig(TerminalShape{30, 100, utf8});
    // The emulated terminal is 30 x 100 from the start, yet this renderer is told 25 x 80, so its
    // first frame may erase past the program's cells. The loop below fills those cells again
    // before the true shape is given.
    rig.renderer = Renderer(TerminalShape{25, 80, utf8});
    rig.screen.ClearScreen();
    PutAt(rig.screen, 2, 7, BoxLine(kTopLeft, 24, kTopRight));
    rig.Render();

    // What the larger terminal shows beyond the program's cells.
    for (int row = 1; row <= 30; ++row) {
      for (int col = 1; col <= 100; ++col) {
        if (row > Screen::kRows || col > Screen::kCols)
          rig.terminal.SetCell(row, col, testing::Original(row, col));
      }
    }
    rig.renderer.Reshape(TerminalShape{30, 100, utf8});
    EXPECT_NE(rig.Render(), "") << "a new shape repaints";
    EXPECT_TRUE(rig.ShowsModel());
    rig.screen.ClearScreen();
    PutAt(rig.screen, 3, 8, "after the clear");
    rig.Render();
    EXPECT_TRUE(rig.ShowsModel());
  }
}

TEST_P(RendererShapes, FinishShowsTheCursorInColumn80AndResetsTheTerminal) {
  Rig rig(GetParam());
  // The line takes columns 7 to 80, so the model's cursor ends past the row and Finish has to
  // settle for column 80.
  PutAt(rig.screen, 2, 7, BoxLine(kTopLeft, 74, kTopRight));
  rig.Render();
  rig.Finish();
  EXPECT_TRUE(rig.terminal.CursorVisible());
  EXPECT_EQ(rig.terminal.CursorAt(), (VtEmulator::Cursor{2, 80}));
  EXPECT_FALSE(rig.terminal.LineDrawingSelected());
  EXPECT_EQ(rig.terminal.LastAttributes(), "0");
  EXPECT_FALSE(rig.terminal.ScrollRegionSet());
  EXPECT_EQ(rig.terminal.At(2, 80), Cp437ToUnicode(191));
}

bool ExactlyTheProgramsSize(const TerminalShape& shape) {
  return shape.rows == Screen::kRows && shape.cols == Screen::kCols;
}

// Two prompt rows cleared while everything below them is blank: erasing to
// the end of the screen is the cheap way, but only when every cell it reaches
// was written, and never on a terminal with cells beyond the program's.
TEST_P(RendererShapes, ErasingBelowReachesOnlyWrittenBlanks) {
  const struct {
    const char* what;
    std::vector<Position> unwritten;
    bool erases_below;  // on an 80 x 25 terminal
  } cases[] = {
      {"every cell written", {}, true},
      {"a cell above the prompts left unwritten", {{5, 40}}, true},
      {"a cell beside the lower prompt unwritten", {{18, 60}}, false},
      {"a cell below the prompts unwritten", {{21, 1}}, false},
      {"the last cell unwritten", {{25, 80}}, false},
  };
  for (const auto& c : cases) {
    Rig rig(GetParam());
    for (int row = 1; row <= Screen::kRows; ++row) {
      Text blanks(Screen::kCols, ' ');
      for (const Position& at : c.unwritten) {
        // For a gap at row 5, column 40 this leaves 39 blanks, and the loop after it writes 40
        // more from column 41. One gap a row is supported: the blanks after a first would cover a
        // second.
        if (at.row == row) blanks.resize(static_cast<std::size_t>(at.col - 1));
      }
      PutAt(rig.screen, row, 1, blanks);
      for (const Position& at : c.unwritten) {
        // A gap in column 80 has nothing to its right, and moving to column 81 would throw.
        if (at.row == row && at.col < Screen::kCols) {
          PutAt(rig.screen, row, at.col + 1, Text(static_cast<std::size_t>(80 - at.col), ' '));
        }
      }
    }
    PutAt(rig.screen, 3, 8, "Hi-score: 1000");  // so that clearing everything costs more
    PutAt(rig.screen, 17, 8, "Enter level: 1");
    PutAt(rig.screen, 18, 8, "Choose from 1 to 10");
    // The cursor stands on the last character before the blanks, one cell
    // too early to erase from.
    rig.screen.MoveCursor(3, 21);
    rig.screen.SetCursorVisible(true);
    rig.Render();
    ASSERT_TRUE(rig.ShowsModel()) << c.what;

    // These blanks cover both prompts, columns 8 to 21 on row 17 and 8 to 26 on row 18. An erase
    // from there reaches the rest of both rows and all rows below, which is why a gap at row 5
    // does no harm and one at row 21 forbids it.
    PutAt(rig.screen, 17, 8, Text(19, ' '));
    PutAt(rig.screen, 18, 8, Text(20, ' '));
    rig.screen.MoveCursor(3, 21);
    const std::string out = rig.Render();
    EXPECT_TRUE(rig.ShowsModel()) << c.what;
    EXPECT_EQ(Occurrences(out, "\x1b[J") > 0, c.erases_below && ExactlyTheProgramsSize(GetParam()))
        << c.what;
  }
}

// Random writes of mostly blanks on the lower rows of a screen with a few
// cells never written: every frame must show exactly the model, and erasing
// below must have been tried and found correct along the way.
TEST_P(RendererShapes, RandomBlanksAtTheBottomShowTheModel) {
  int frames_erasing_below = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    const auto roll = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    Rig rig(GetParam(), {roll(1, 24), roll(1, 80)});
    // Every third seed clears, so the whole screen is written; the others fill 79 columns and
    // leave column 80 unwritten, which stands in the way of an erase until later steps write it.
    if (seed % 3 == 0) {
      rig.screen.ClearScreen();
    } else {
      for (int row = 1; row <= Screen::kRows; ++row) PutAt(rig.screen, row, 1, Text(79, ' '));
    }
    for (int step = 0; step < 300; ++step) {
      Text text(static_cast<std::size_t>(roll(1, 12)), ' ');
      for (char& c : text) {
        // About a quarter of the characters are visible. In the DEC graphics set q and ~ stand for
        // other shapes, so a wrong selection would show.
        if (roll(0, 3) == 0) c = "Zq~"[roll(0, 2)];
      }
      rig.screen.MoveCursor(roll(12, 25), roll(1, 80));
      rig.screen.PutText(text);
      if (roll(0, 4) == 0) rig.screen.SetCursorVisible(roll(0, 1) == 1);
      if (roll(0, 2) == 0) {
        frames_erasing_below += Occurrences(rig.Render(), "\x1b[J") > 0 ? 1 : 0;
        ASSERT_TRUE(rig.ShowsModel()) << "seed " << seed << " step " << step;
      }
    }
  }
  // Without this check the test could pass with the erase never tried; on a larger terminal it
  // must not appear at all.
  if (ExactlyTheProgramsSize(GetParam())) {
    EXPECT_GT(frames_erasing_below, 0);
  } else {
    EXPECT_EQ(frames_erasing_below, 0);
  }
}

// Random programs against the model: every frame must show exactly the model.
TEST_P(RendererShapes, RandomFramesShowTheModel) {
  // The first three characters are picked more often below, so they have to stay letters and a
  // blank. Code 7 is here as a glyph: sent raw it would ring, and the bell count would exceed
  // BeepCount.
  const std::string alphabet = std::string("aZ 09_~`.") + kTopLeft + kHorizontal + kVertical +
                               kTeeLeft + kBottomRight + "\x82\x07";
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    const auto roll = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Line feeds must work out the same whether or not the tty adds a carriage return.
    Rig rig(GetParam(), {roll(1, 25), roll(1, 80)}, seed % 2 == 0);
    for (int step = 0; step < 400; ++step) {
      Text text(static_cast<std::size_t>(roll(0, roll(0, 1) == 0 ? 6 : 90)), ' ');
      for (char& c : text) {
        // Blanks and plain letters often, so that runs of blanks arise.
        const int pick =
            roll(0, 3) == 0 ? roll(0, 2) : roll(0, static_cast<int>(alphabet.size()) - 1);
        c = alphabet[static_cast<std::size_t>(pick)];
      }
      // Ten of the fifteen values have a case and the other five move the cursor. A clear comes
      // about once in 90 steps and an invalidation once in 165, rare enough for state to build up
      // over many frames between them.
      switch (roll(0, 14)) {
        case 0:
          rig.screen.PutLine(text);
          break;
        case 1:
          if (roll(0, 5) == 0) rig.screen.ClearScreen();
          break;
        case 2:
          rig.screen.SetCursorVisible(roll(0, 1) == 1);
          break;
        case 3:
          rig.screen.Beep();
          break;
        case 4:
          rig.screen.PutNumber(static_cast<float>(roll(-50, 500)));
          break;
        case 5:
          if (roll(0, 10) == 0) rig.renderer.Invalidate();
          break;
        case 6:
          rig.screen.MoveCursor(roll(23, 25), roll(1, 80));
          break;
        case 7:
        case 8:
        case 9:
          rig.screen.PutText(text);
          break;
        default:
          rig.screen.MoveCursor(roll(1, 25), roll(1, 80));
          break;
      }
      if (roll(0, 3) == 0) {
        rig.Render();
        ASSERT_TRUE(rig.ShowsModel()) << "seed " << seed << " step " << step;
        ASSERT_EQ(static_cast<std::uint64_t>(rig.terminal.Bells()), rig.screen.BeepCount());
      }
    }
  }
}

TEST(Renderer, FirstFrameSetsColoursAndHidesTheCursorOnce) {
  Rig rig({});
  const std::string first = rig.Render();
  EXPECT_EQ(first.rfind("\x1b[0;37;40m", 0), 0u);
  EXPECT_FALSE(rig.terminal.CursorVisible());

  rig.screen.MoveCursor(10, 10);
  EXPECT_EQ(rig.Render(), "") << "a hidden cursor's position is not sent";

  rig.screen.SetCursorVisible(true);
  EXPECT_EQ(Occurrences(rig.Render(), "\x1b[?25h"), 1u);
  EXPECT_TRUE(rig.ShowsModel());
  // Hiding and showing again between two frames leaves the terminal's state as it was, so nothing
  // is sent.
  rig.screen.SetCursorVisible(false);
  rig.screen.SetCursorVisible(true);
  EXPECT_EQ(rig.Render(), "");
}

TEST(Renderer, EachBeepIsOneBell) {
  Rig rig({});
  rig.screen.Beep();
  rig.screen.Beep();
  rig.screen.Beep();
  rig.Render();
  EXPECT_EQ(rig.terminal.Bells(), 3);
  rig.Render();
  EXPECT_EQ(rig.terminal.Bells(), 3);
}

TEST(Renderer, LineDrawingInUtf8NeverSwitchesCharacterSets) {
  Rig rig({25, 80, true});
  PutAt(rig.screen, 2, 7, BoxLine(kTopLeft, 24, kTopRight));
  const std::string out = rig.Render();
  EXPECT_NE(out.find("\xe2\x94\x8c\xe2\x94\x80"), std::string::npos);
  EXPECT_EQ(out.find("\x1b(0"), std::string::npos);
}

TEST(Renderer, DecGraphicsAreSelectedOnlyForLinesAndBlanks) {
  Rig rig({25, 80, false});
  PutAt(rig.screen, 2, 7, BoxLine(kTopLeft, 12, kTopRight));
  // Capitals and digits are replaced by some terminals' graphics sets, blanks
  // by none: the blanks between the lines stay under the graphics set.
  PutAt(rig.screen, 3, 7, kVertical + Text("SCORE: 10") + kVertical + "  " + kVertical);
  PutAt(rig.screen, 4, 7, BoxLine(kBottomLeft, 12, kBottomRight));
  const std::string out = rig.Render();
  const testing::GraphicsUse use = testing::UseOfDecGraphics(out);
  EXPECT_EQ(use.other_than_lines, "");
  EXPECT_EQ(use.selections, 2) << "once for the top line, once after the text";
  EXPECT_EQ(Occurrences(out, "\x1b(B"), 1u);
  EXPECT_TRUE(rig.ShowsModel());

  // Lower case letters are among the codes the graphics set turns into lines, so sending these
  // without returning to ASCII would draw shapes.
  PutAt(rig.screen, 3, 8, "score");
  EXPECT_EQ(testing::UseOfDecGraphics(rig.Render()).other_than_lines, "");
  EXPECT_TRUE(rig.ShowsModel());
}

}  // namespace
}  // namespace tavrin::console
