/*
 * Checks the two parts of working out what a new frame must send: which cells differ between two
 * grids, and what happened to a Screen since the last frame. ChangedRuns compares a wanted grid
 * with a shown one and yields runs of columns, inclusive at both ends. ChangeTracker keeps state:
 * a Take reports against the Take before it, so the order of calls decides the counts.
 */
#include "console/render/change_tracker.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/render/screen.hpp"

namespace tavrin::console {
namespace {

using Grid = std::array<char, std::size_t{Screen::kRows} * Screen::kCols>;

Grid Blank() {
  Grid grid;
  grid.fill(' ');
  return grid;
}

// Rows and columns count from 1 while the grid is one row-major array, so row 2, column 1 lands at
// index 80. Text that passes column 80 runs on into the next row.
void Put(Grid& grid, int row, int col, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    grid[static_cast<std::size_t>(row - 1) * Screen::kCols + static_cast<std::size_t>(col - 1) +
         i] = text[i];
  }
}

TEST(ChangedRuns, ChangesCloseTogetherShareARunAndFarApartDoNot) {
  struct Change {
    int row;
    int col;
    std::string text;
  };
  struct Case {
    const char* what;
    std::vector<Change> changes;
    int gap;
    std::vector<CellRun> runs;
  };
  // Changes in columns 1 and 6 enclose four equal cells, 2 to 5, which a gap of 4 bridges into one
  // run; with the second change in column 7 there are five, and the run splits.
  const Case cases[] = {
      {"nothing changed", {}, 4, {}},
      {"one cell", {{3, 7, "x"}}, 4, {{3, 7, 7}}},
      {"a gap of four equal cells is spanned", {{1, 1, "a"}, {1, 6, "b"}}, 4, {{1, 1, 6}}},
      {"a gap of five is not", {{1, 1, "a"}, {1, 7, "b"}}, 4, {{1, 1, 1}, {1, 7, 7}}},
      {"no gap allowed", {{1, 1, "a"}, {1, 3, "b"}}, 0, {{1, 1, 1}, {1, 3, 3}}},
      {"a run ends with its row", {{1, 79, "ab"}, {2, 1, "c"}}, 4, {{1, 79, 80}, {2, 1, 1}}},
      {"the last row", {{25, 1, "end"}}, 4, {{25, 1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Grid shown = Blank();
    Grid wanted = Blank();
    for (const Change& change : c.changes) Put(wanted, change.row, change.col, change.text);
    EXPECT_EQ(ChangedRuns(wanted, shown, c.gap), c.runs);
  }
}

TEST(ChangeTracker, CountsWhatTheModelDidSinceTheLastFrame) {
  struct Case {
    const char* what;
    void (*act)(Screen&);
    ModelChanges changes;
  };
  const Case cases[] = {
      {"nothing", [](Screen&) {}, {0, 0, false}},
      {"two bells",
       [](Screen& s) {
         s.Beep();
         s.Beep();
       },
       {2, 0, false}},
      {"a scroll",
       [](Screen& s) {
         s.MoveCursor(24, 1);
         s.PutLine("x");
       },
       {0, 1, false}},
      {"more scrolls than rows count as all of them",
       [](Screen& s) {
         s.MoveCursor(24, 1);
         for (int i = 0; i < 30; ++i) s.PutLine("x");
       },
       {0, Screen::kScrollRows, false}},
      {"a clearing", [](Screen& s) { s.ClearScreen(); }, {0, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    ChangeTracker tracker;
    // This bell comes before the first Take, so the two-bells case must still report 2 and not 3.
    screen.Beep();
    tracker.Take(screen);  // counts from the frame drawn last
    c.act(screen);
    const ModelChanges changes = tracker.Take(screen);
    EXPECT_EQ(changes.bells, c.changes.bells);
    EXPECT_EQ(changes.scrolled, c.changes.scrolled);
    EXPECT_EQ(changes.cleared, c.changes.cleared);
    // Taking again with no action in between must find nothing, as the Take above moved the
    // baseline.
    const ModelChanges again = tracker.Take(screen);
    EXPECT_EQ(again.bells, 0u);
    EXPECT_EQ(again.scrolled, 0);
    EXPECT_FALSE(again.cleared);
  }
}

}  // namespace
}  // namespace tavrin::console
