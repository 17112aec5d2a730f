// Fuzzes the screen model with any sequence of console operations, and the
// renderer with the frames between them: after every operation the cursor
// stays on the screen, the last row moves only by writes on it and by
// clearing, and a terminal that replays the renderer's bytes shows the model.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/render/renderer.hpp"
#include "console/render/screen.hpp"
#include "console/text/console_error.hpp"
#include "console/text/cp437.hpp"
#include "console/text/number_text.hpp"
#include "require.hpp"
#include "support/vt_emulator.hpp"

namespace {

using tavrin::console::ConsoleError;
using tavrin::console::Position;
using tavrin::console::Renderer;
using tavrin::console::Screen;
using tavrin::console::TerminalShape;
using tavrin::console::Text;
using tavrin::fuzz::Require;
using tavrin::testing::VtEmulator;

// What the terminal shows where the program never wrote: no code page 437
// glyph looks like it.
constexpr char32_t kUntouched = U'\u2603';

// The defaulted comparison takes in both fields, so a written space and a cell never written count
// as different even when their codes are equal.
struct Cell {
  unsigned char code;
  bool written;
  friend bool operator==(const Cell&, const Cell&) = default;
};
using RowCells = std::array<Cell, Screen::kCols>;

RowCells CellsOf(const Screen& screen, int row) {
  RowCells cells{};
  for (int col = 1; col <= Screen::kCols; ++col) {
    // Rows and columns count from 1 in the model and from 0 in the arrays, hence the minus 1 here
    // and wherever a snapshot is indexed.
    cells[static_cast<std::size_t>(col - 1)] = {screen.Cell(row, col), screen.IsWritten(row, col)};
  }
  return cells;
}

// Everything an operation may change.
struct Snapshot {
  std::array<RowCells, Screen::kRows> rows;
  Position cursor;
  bool visible;
  std::uint64_t beeps;
  std::uint64_t scrolls;
  std::uint64_t clears;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(const Screen& screen) {
  // The values stand in the order the fields are declared in Snapshot; the rows start empty and
  // are filled by the loop below.
  Snapshot snapshot{{},
                    screen.Cursor(),
                    screen.CursorVisible(),
                    screen.BeepCount(),
                    screen.ScrollCount(),
                    screen.ClearCount()};
  for (int row = 1; row <= Screen::kRows; ++row) {
    snapshot.rows[static_cast<std::size_t>(row - 1)] = CellsOf(screen, row);
  }
  return snapshot;
}

// The same but for the cursor.
bool SameExceptCursor(Snapshot before, const Snapshot& after) {
  // `before` is a copy, so giving it the new cursor leaves the caller's snapshot alone and lets
  // one comparison cover all the rest.
  before.cursor = after.cursor;
  return before == after;
}

// What writing `item` does to the last row: with the cursor there and the
// item fitting (or the cursor in column 1), the item's first characters fill
// the row from the cursor on; otherwise the row stays as it was.
RowCells LastRowAfterWrite(const Snapshot& before, const Text& item) {
  RowCells row = before.rows[Screen::kRows - 1];
  const int col = before.cursor.col;
  if (before.cursor.row != Screen::kRows || item.empty()) return row;
  // kPastEnd - col is the number of cells from the cursor to the row's end: 10 in column 71, so an
  // item of 11 moves on and leaves this row alone. With the cursor past column 80 it is 0, and no
  // item fits.
  if (static_cast<int>(item.size()) > Screen::kPastEnd - col && col > 1) return row;
  // The column bound matters for an item longer than a row: from column 1, only its first 80
  // characters belong on this row.
  for (std::size_t i = 0; i < item.size() && col + static_cast<int>(i) <= Screen::kCols; ++i) {
    row[static_cast<std::size_t>(col - 1) + i] = {static_cast<unsigned char>(item[i]), true};
  }
  return row;
}

// Checks an item written without a line end after it.
void CheckWrite(const Snapshot& before, const Snapshot& after, const Text& item) {
  // The count of scrolls is left out on purpose, since a write may scroll.
  Require(after.visible == before.visible && after.beeps == before.beeps &&
              after.clears == before.clears,
          "writing changes only cells and the cursor");
  if (item.empty()) {
    Require(after == before, "an empty item changes nothing");
    return;
  }
  // An item longer than a row starts in column 1, so its last row holds the
  // rest after the full rows; a shorter one lies on one row.
  const std::size_t tail =
      item.size() > Screen::kCols ? (item.size() - 1) % Screen::kCols + 1 : item.size();
  const int end = after.cursor.col;  // one past the last character
  // This must come before the loop below: it keeps the first column computed there at 1 or more,
  // and so the index into the row at 0 or more.
  Require(end - 1 >= static_cast<int>(tail), "the item's last row holds its tail");
  // For 200 characters the tail is 199 % 80 + 1 = 40, so the cursor must end in column 41. For 160
  // it is 80, not 0, and the cursor ends past column 80.
  if (item.size() > Screen::kCols) Require(end - 1 == static_cast<int>(tail), "long items wrap");
  for (std::size_t i = 0; i < tail; ++i) {
    // Counts back from the cursor: with a tail of 5 and the cursor in column 15, the characters
    // are looked for in columns 10 to 14.
    const int col = end - static_cast<int>(tail) + static_cast<int>(i);
    const Cell& cell = after.rows[static_cast<std::size_t>(after.cursor.row - 1)]
                                 [static_cast<std::size_t>(col - 1)];
    Require(cell.code == static_cast<unsigned char>(item[item.size() - tail + i]),
            "the item's characters stand before the cursor");
  }
}

// `wrote_to_end` says that the operation left the cursor right behind a written item, the one way
// it may newly arrive past column 80.
void CheckCursor(const Snapshot& before, const Snapshot& after, bool wrote_to_end) {
  Require(after.cursor.row >= 1 && after.cursor.row <= Screen::kRows, "row on the screen");
  Require(after.cursor.col >= 1 && after.cursor.col <= Screen::kPastEnd, "column on the screen");
  if (after.cursor.col == Screen::kPastEnd && !wrote_to_end) {
    Require(after.cursor == before.cursor, "only writing column 80 leaves the cursor past it");
  }
}

// The glyph the terminal should show for a code.
char32_t Shown(unsigned char code, bool utf8) {
  if (code >= 32 && code <= 126) return code;
  // Code 0 is handled here only for UTF-8. Otherwise it falls through to '?', because the string
  // below ends at its terminating NUL and does not contain it.
  if (utf8) return code == 0 ? U' ' : tavrin::console::Cp437ToUnicode(code);
  constexpr std::string_view kLineDrawing = "\xb3\xb4\xbf\xc0\xc3\xc4\xd9\xda";
  return kLineDrawing.find(static_cast<char>(code)) != std::string_view::npos
             ? tavrin::console::Cp437ToUnicode(code)
             : U'?';
}

// Expects the renderer's bytes to have been fed to the terminal already. The loops run over the
// terminal's size, not the screen's, so the margins of a larger terminal are checked too.
void CheckTerminal(const Screen& screen, const VtEmulator& terminal, const TerminalShape& shape) {
  for (int row = 1; row <= terminal.Rows(); ++row) {
    for (int col = 1; col <= terminal.Cols(); ++col) {
      const char32_t shown = terminal.At(row, col);
      if (col > Screen::kCols && row <= Screen::kScrollRows) {
        // A scroll region spans the terminal's whole width: beside the
        // program's rows it moves what was there and leaves blanks.
        Require(shown == kUntouched || shown == U' ', "nothing is written beside the screen");
        continue;
      }
      // The last row is outside the scroll region, so the cells beside it, like those below the
      // screen, must still be untouched. A cell inside that the program never wrote must not have
      // been blanked either.
      const bool inside = row <= Screen::kRows && col <= Screen::kCols;
      const char32_t expected = inside && screen.IsWritten(row, col)
                                    ? Shown(screen.Cell(row, col), shape.utf8)
                                    : kUntouched;
      Require(shown == expected, "the terminal shows the model's cells");
    }
  }
  Require(terminal.Unsupported().empty(), "the renderer sends only what terminals share");
  Require(terminal.UsesOfPendingWrap() == 0, "the renderer never relies on a pending wrap");
  Require(!terminal.ScrollRegionSet(), "no scroll region is left behind");
  // Both counts run from the start of the input, so a beep lost between frames or rung again by a
  // later frame shows up here.
  Require(static_cast<std::uint64_t>(terminal.Bells()) == screen.BeepCount(), "one bell per beep");
  Require(terminal.CursorVisible() == screen.CursorVisible(), "the cursor shows when it should");
  if (screen.CursorVisible()) {
    const Position at = screen.Cursor();
    // The model's column past the end has no counterpart here: the cursor is expected in column 80
    // even when the terminal is wider.
    Require(terminal.CursorAt() == VtEmulator::Cursor{at.row, std::min(at.col, Screen::kCols)},
            "a visible cursor stands where the model has it");
  }
}

Text ConsumeText(FuzzedDataProvider& input) {
  // Up to 200 characters make two and a half rows, enough to wrap and scroll within one item. The
  // text is shorter when the input runs out.
  return input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 200));
}

int ConsumeCoordinate(FuzzedDataProvider& input, int last) {
  // One branch gives any int, extremes included; the other stays near the limits, for 80 columns
  // from -1 to 82, so that valid positions come up often.
  return input.ConsumeBool() ? input.ConsumeIntegral<int>()
                             : input.ConsumeIntegralInRange<int>(-1, last + 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  TerminalShape shape;
  shape.rows = input.ConsumeIntegralInRange<int>(Screen::kRows, Screen::kRows + 2);
  shape.cols = input.ConsumeIntegralInRange<int>(Screen::kCols, Screen::kCols + 2);
  shape.utf8 = input.ConsumeBool();
  // The braces fix the order of the two reads, row before column; as plain function arguments they
  // could be read in either order.
  const Position start{input.ConsumeIntegralInRange<int>(1, Screen::kRows),
                       input.ConsumeIntegralInRange<int>(1, Screen::kCols)};

  Screen screen(start);
  Require(screen.Cursor() == Position{std::min(start.row, Screen::kScrollRows), start.col},
          "the program starts where the cursor stood, off the last row");
  Renderer renderer(shape);
  // The terminal has the renderer's shape and lives as long as it does, so each frame is applied
  // on top of what the earlier ones left.
  VtEmulator terminal(shape.rows, shape.cols, kUntouched);
  std::string bytes;

  Snapshot before = Take(screen);
  // Ends because picking the operation alone uses up input on every pass.
  while (input.remaining_bytes() > 0) {
    // Taken once the operation is done, and kept as the state before the next.
    std::optional<Snapshot> taken;
    // Must not be called before the operation has run: the first call fixes the snapshot for the
    // rest of the pass.
    const auto after = [&]() -> const Snapshot& {
      if (!taken) taken = Take(screen);
      return *taken;
    };
    // What the last row must hold at the end of the pass: unchanged, unless a case below sets it
    // anew.
    RowCells last_row = before.rows[Screen::kRows - 1];
    bool wrote_to_end = false;
    switch (input.ConsumeIntegralInRange<int>(0, 8)) {
      case 0: {
        const int row = ConsumeCoordinate(input, Screen::kRows);
        const int col = ConsumeCoordinate(input, Screen::kCols);
        const bool valid = row >= 1 && row <= Screen::kRows && col >= 1 && col <= Screen::kCols;
        try {
          screen.MoveCursor(row, col);
          // Require aborts and does not throw, so a failure here cannot end up in the handler
          // below.
          Require(valid, "a position off the screen is refused");
          Require(screen.Cursor() == Position{row, col}, "the cursor goes where it is sent");
          Require(SameExceptCursor(before, after()), "moving changes only the cursor");
        } catch (const ConsoleError& error) {
          Require(!valid, "a position on the screen is taken");
          Require(std::string_view(error.what()) == tavrin::console::kIllegalFunctionCall,
                  "refused as Illegal function call");
          Require(after() == before, "a refused move changes nothing");
        }
        break;
      }
      case 1: {
        const bool visible = input.ConsumeBool();
        screen.SetCursorVisible(visible);
        Snapshot expected = before;
        expected.visible = visible;
        Require(after() == expected, "visibility changes only itself");
        break;
      }
      case 2: {
        screen.ClearScreen();
        for (const RowCells& row : after().rows) {
          // Cleared cells count as written, so the terminal must show real spaces there, not its
          // untouched glyph.
          for (const Cell& cell : row) Require(cell == Cell{' ', true}, "clearing blanks all");
        }
        Require(after().cursor == Position{1, 1}, "clearing homes the cursor");
        Require(after().visible == before.visible, "clearing keeps the visibility");
        // Taken from the result itself, as the loop above has already checked this row along with
        // the others.
        last_row = after().rows[Screen::kRows - 1];
        break;
      }
      case 3: {
        const Text text = ConsumeText(input);
        screen.PutText(text);
        CheckWrite(before, after(), text);
        last_row = LastRowAfterWrite(before, text);
        wrote_to_end = !text.empty();
        break;
      }
      case 4: {
        const Text text = ConsumeText(input);
        screen.PutLine(text);
        // CheckWrite does not apply here: it finds the item by the cursor, which the line end has
        // moved away.
        Require(after().cursor.col == 1, "a line ends in column 1");
        last_row = LastRowAfterWrite(before, text);
        break;
      }
      case 5: {
        const auto value = input.ConsumeFloatingPoint<float>();
        screen.PutNumber(value);
        // The space belongs to the item when it is fitted to the row: a text of 7 characters needs
        // 8 cells.
        const Text item = tavrin::console::NumberText(value) + ' ';
        CheckWrite(before, after(), item);
        last_row = LastRowAfterWrite(before, item);
        wrote_to_end = true;
        break;
      }
      case 6: {
        screen.Beep();
        Snapshot expected = before;
        ++expected.beeps;
        Require(after() == expected, "a beep changes only the count of beeps");
        break;
      }
      case 7:
        // The fuzzer picks when to draw, so one frame may have to carry any number of writes,
        // scrolls and clears.
        renderer.Render(screen, bytes);
        terminal.Feed(bytes);
        bytes.clear();
        CheckTerminal(screen, terminal, shape);
        break;
      case 8:
        // Nothing is sent yet; the next frame must still bring the terminal to the model, without
        // ringing old beeps again.
        renderer.Invalidate();
        break;
    }
    CheckCursor(before, after(), wrote_to_end);
    Require(after().rows[Screen::kRows - 1] == last_row, "the last row never scrolls");
    before = after();
  }

  // Draws what was done since the last frame, so that those operations are checked too and Finish
  // starts from a matching terminal.
  renderer.Render(screen, bytes);
  terminal.Feed(bytes);
  CheckTerminal(screen, terminal, shape);
  bytes.clear();
  renderer.Finish(screen, bytes);
  terminal.Feed(bytes);
  Require(terminal.CursorVisible(), "the cursor is shown when the terminal is handed back");
  const Position at = screen.Cursor();
  // Unlike in CheckTerminal, the place is checked even if the program had hidden the cursor.
  Require(terminal.CursorAt() == VtEmulator::Cursor{at.row, std::min(at.col, Screen::kCols)},
          "the cursor is handed back where the model has it");
  Require(!terminal.LineDrawingSelected(), "the character set is handed back as ASCII");
  return 0;
}
