/*
 * Checks how a Screen is put on a character grid that already shows something else.
 * RecordedSurface plays the grid: it logs calls as short strings and applies the writes to its own
 * cells, so a test can compare both the calls made and the cells left. CellDisplay gets the found
 * cells at construction and carries over from one Show to the next what it has already drawn,
 * which is why a repeated Show is expected to call nothing.
 */
#include "console/session/cell_display.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/render/screen.hpp"
#include "console/text/cp437.hpp"

namespace tavrin::console {
namespace {

constexpr std::uint16_t kFoundColour = 0x1e;  // yellow on blue, as a console may show

// A grid that records what it is asked and shows what it was written.
class RecordedSurface final : public CellSurface {
 public:
  GridCells cells;
  std::vector<std::string> calls;
  bool reframed = false;  // for the next Reframe

  explicit RecordedSurface(const GridCells& found) : cells(found) {}

  // Reports the change once and clears the flag, so one assignment in a test affects one query.
  bool Reframe() override { return std::exchange(reframed, false); }
  void Write(const GridCells& wanted, CellRun run) override {
    calls.push_back("write " + std::to_string(run.row) + ":" + std::to_string(run.first) + "-" +
                    std::to_string(run.last));
    // Both ends of a run are included and only these cells are copied, so a change left out of the
    // runs shows up in ExpectShows.
    for (int col = run.first; col <= run.last; ++col) At(run.row, col) = Of(wanted, run.row, col);
  }
  void WriteAll(const GridCells& wanted) override {
    calls.push_back("write all");
    cells = wanted;
  }
  void Ring(std::uint64_t bells) override { calls.push_back("ring " + std::to_string(bells)); }
  void MoveCursor(Position at) override {
    calls.push_back("move " + std::to_string(at.row) + "," + std::to_string(at.col));
  }
  void ShowCursor(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
  void Draw(const PlainFrame& frame) override {
    calls.push_back("frame " + std::to_string(frame.rows) + "x" + std::to_string(frame.cols));
  }

  static GridCell Of(const GridCells& grid, int row, int col) {
    return grid[static_cast<std::size_t>(row - 1) * Screen::kCols +
                static_cast<std::size_t>(col - 1)];
  }
  GridCell& At(int row, int col) {
    return cells[static_cast<std::size_t>(row - 1) * Screen::kCols +
                 static_cast<std::size_t>(col - 1)];
  }
  // What the grid shows, for each cell: the model's, or what it found.
  void ExpectShows(const Screen& screen, const GridCells& found) const {
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        const GridCell wanted = screen.IsWritten(row, col)
                                    ? GridCell{Cp437ToUnicode(screen.Cell(row, col)), 0x07}
                                    : Of(found, row, col);
        // When this assertion fails it leaves only this helper, and the calling test carries on.
        ASSERT_EQ(Of(cells, row, col), wanted) << row << "," << col;
      }
    }
  }
};

GridCells Found() {
  GridCells found;
  for (std::size_t i = 0; i < found.size(); ++i) {
    // Letters repeat every 26 cells and a row is 80 wide, so each row begins two letters further
    // on than the one above. A missed scroll therefore changes the letters seen.
    found[i] = {static_cast<char32_t>(U'a' + i % 26), kFoundColour};
  }
  return found;
}

GridCells Moved(const GridCells& found, int lines) {
  GridCells moved = found;
  const auto by = static_cast<std::size_t>(lines) * Screen::kCols;
  const std::size_t region = std::size_t{Screen::kScrollRows} * Screen::kCols;
  // With 2 lines, index 0 takes the cell from index 160. The last two scrolling rows get empty
  // cells, and row 25, outside the region, is kept.
  for (std::size_t i = 0; i < region; ++i) moved[i] = i + by < region ? found[i + by] : GridCell{};
  return moved;
}

TEST(CellDisplay, WritesOnlyTheRunsThatChangeAndLeavesTheCellsFoundElsewhere) {
  const GridCells found = Found();
  RecordedSurface surface(found);
  CellDisplay display(surface, found);
  Screen screen;
  screen.MoveCursor(3, 5);
  screen.PutText("ab");
  screen.MoveCursor(3, 12);
  // Columns 7 to 11 between the two changes are unwritten, and two separate runs leave them alone.
  screen.PutText("c");
  screen.SetCursorVisible(true);
  display.Show(screen);
  EXPECT_EQ(surface.calls,
            (std::vector<std::string>{"write 3:5-6", "write 3:12-12", "move 3,13", "show"}));
  surface.ExpectShows(screen, found);

  surface.calls.clear();
  screen.MoveCursor(3, 8);
  screen.PutText("d");  // within the gap of the last run: one run
  // Puts the cursor back where the surface already has it, so no move is expected.
  screen.MoveCursor(3, 13);
  display.Show(screen);
  EXPECT_EQ(surface.calls, (std::vector<std::string>{"write 3:8-8"}));

  surface.calls.clear();
  display.Show(screen);
  EXPECT_TRUE(surface.calls.empty()) << "nothing changed, nothing called";
}

TEST(CellDisplay, ScrollsMoveTheCellsFoundAndBellsRingOnce) {
  const GridCells found = Found();
  RecordedSurface surface(found);
  CellDisplay display(surface, found);
  Screen screen;
  screen.MoveCursor(24, 1);
  // Each line end on row 24 scrolls, so "one" ends on row 22 and "two" on row 23, and the found
  // cells above them move up by two.
  screen.PutLine("one");
  screen.PutLine("two");
  screen.Beep();
  screen.Beep();
  display.Show(screen);
  ASSERT_FALSE(surface.calls.empty());
  EXPECT_EQ(surface.calls.front(), "ring 2");
  surface.ExpectShows(screen, Moved(found, 2));
  surface.calls.clear();
  display.Show(screen);
  EXPECT_TRUE(surface.calls.empty());
}

TEST(CellDisplay, AfterANoticeOrAReframeTheGameIsWrittenWhole) {
  const GridCells found = Found();
  RecordedSurface surface(found);
  CellDisplay display(surface, found);
  Screen screen;
  screen.PutText("game");
  screen.SetCursorVisible(true);
  display.Show(screen);

  surface.calls.clear();
  display.ShowNotice(PlainFrame{20, 60, {"too small"}});
  EXPECT_EQ(surface.calls, (std::vector<std::string>{"hide", "frame 20x60"}));
  surface.calls.clear();
  display.GiveBack(screen);
  EXPECT_TRUE(surface.calls.empty()) << "the notice stays: a grid has no other screen";

  display.LeaveNotice();
  // The model has not changed since the first Show, yet the grid must be written in full and the
  // cursor placed and shown again.
  surface.reframed = true;
  display.Show(screen);
  EXPECT_EQ(surface.calls, (std::vector<std::string>{"write all", "move 1,5", "show"}))
      << "the cursor placed anew where the game may have moved";
  surface.ExpectShows(screen, found);
}

TEST(CellDisplay, TheCursorIsHiddenBeforeItMovesAndShownAfter) {
  const GridCells found = Found();
  RecordedSurface surface(found);
  CellDisplay display(surface, found);
  Screen screen;
  screen.MoveCursor(2, 2);
  screen.SetCursorVisible(true);
  display.Show(screen);
  surface.calls.clear();
  screen.SetCursorVisible(false);
  screen.MoveCursor(5, 80);
  screen.PutText("z");  // past the end: the cursor stays in column 80
  display.Show(screen);
  // The cursor, visible until now, is hidden after the cells are written but before it moves, so
  // it is not seen travelling.
  EXPECT_EQ(surface.calls, (std::vector<std::string>{"write 5:80-80", "hide", "move 5,80"}));
}

}  // namespace
}  // namespace tavrin::console
