#include "console/render/terminal_pen.hpp"

#include <algorithm>
#include <optional>

#include "console/render/control_sequences.hpp"
#include "console/render/glyph_encoding.hpp"

namespace tavrin::console {

void TerminalPen::MoveTo(Position target) {
  if (shown_.cursor == target) return;
  for (const Step& step : CheapestMotion(target).steps) Append(step, target.row, shown_.g0, out_);
  shown_.cursor = target;
}

void TerminalPen::Put(int row, int col) {
  const auto code = static_cast<unsigned char>(frame_.At(row, col));
  AppendGlyph(code, shape_.utf8, shown_.g0, out_);
  shown_.cells.Set(CellIndex(row, col), code);
  // Terminals disagree about where the cursor is after the last column.
  if (col == Screen::kCols) {
    shown_.cursor.reset();
  } else {
    shown_.cursor = Position{row, col + 1};
  }
}

void TerminalPen::EraseAll() {
  if (shape_.IsExact()) {
    out_ += sequences::kEraseScreen;
  } else {
    // A larger terminal keeps whatever lies outside the program's 80 x 25.
    for (int row = 1; row <= Screen::kRows; ++row) {
      MoveTo({row, 1});
      AppendCsi(Screen::kCols, 'X', out_);
    }
  }
  if (Discarded()) return;
  shown_.cells.FillBlank(0, kCells);
}

void TerminalPen::EraseBelow(Position from) {
  MoveTo(from);
  out_ += sequences::kEraseBelow;
  if (Discarded()) return;
  shown_.cells.FillBlank(CellIndex(from), kCells);
}

void TerminalPen::EraseToLineEnd() {
  out_ += sequences::kEraseToLineEnd;
  const std::size_t from = CellIndex(*shown_.cursor);
  shown_.cells.FillBlank(from, CellIndex(shown_.cursor->row, Screen::kCols) + 1);
}

void TerminalPen::EraseCharacters(int count) {
  AppendCsi(count, 'X', out_);
  const std::size_t from = CellIndex(*shown_.cursor);
  shown_.cells.FillBlank(from, from + static_cast<std::size_t>(count));
}

void TerminalPen::ScrollRegionUp(int lines) {
  out_ += sequences::kCsi;
  out_ += "1;";
  AppendDecimal(Screen::kScrollRows, out_);
  out_ += 'r';
  AppendCursorPosition({Screen::kScrollRows, 1}, out_);
  out_.append(static_cast<std::size_t>(lines), '\n');
  out_ += sequences::kResetScrollRegion;  // which also homes the cursor
  const auto kept = static_cast<std::size_t>(Screen::kScrollRows - lines);
  shown_.cells.MoveToTop(static_cast<std::size_t>(lines), kept);
  shown_.cells.FillBlank(kept * Screen::kCols, std::size_t{Screen::kScrollRows} * Screen::kCols);
  shown_.cursor = Position{1, 1};
}

bool TerminalPen::Rewritable(int row, int col) const {
  const CellState target = frame_.At(row, col);
  return target != kNoCell && shown_.cells[CellIndex(row, col)] == target;
}

// The shortest way to `target`: an absolute position, or a vertical and a
// horizontal step, the latter possibly by writing again what cells show.
TerminalPen::Motion TerminalPen::CheapestMotion(Position target) const {
  Motion best = Priced({Step::Position(target)}, target.row);
  if (!shown_.cursor) return best;
  const Position from = *shown_.cursor;
  const auto consider = [&best, this, &target](std::initializer_list<Step> vertical,
                                               const Motion& horizontal) {
    Motion motion = Priced(vertical, target.row);
    motion.size += horizontal.size;
    if (motion.size >= best.size) return;
    for (const Step& step : horizontal.steps) motion.steps.push_back(step);
    best = motion;
  };

  if (target.row > from.row) {
    const int down = target.row - from.row;
    consider({Shortest({Step::Sequence(down, 'B'), Step::Sequence(target.row, 'd')})},
             Horizontal(target.row, from.col, target.col));
    // A line feed is sent only from column 1, where it lands in column 1
    // whether or not the tty adds a carriage return to it. It cannot scroll:
    // no scroll region is set while painting and no target lies below row 25.
    consider({Step::Repeat(from.col == 1 ? 0 : 1, '\r'), Step::Repeat(down, '\n')},
             Horizontal(target.row, 1, target.col));
  } else if (target.row < from.row) {
    consider(
        {Shortest({Step::Sequence(from.row - target.row, 'A'), Step::Sequence(target.row, 'd')})},
        Horizontal(target.row, from.col, target.col));
  } else {
    consider({}, Horizontal(target.row, from.col, target.col));
  }
  return best;
}

// The shortest way along `row` from one column to another.
TerminalPen::Motion TerminalPen::Horizontal(int row, int from, int to) const {
  Motion best;
  if (to < from) {
    const int back = from - to;
    best = Priced({Step::Repeat(back, '\b')}, row);
    const Motion others[] = {
        Priced({Step::Sequence(back, 'D')}, row),
        Priced({Step::Sequence(to, 'G')}, row),
        to == 1 ? Priced({Step::Repeat(1, '\r')}, row)
                : Priced({Step::Repeat(1, '\r'), Step::Sequence(to - 1, 'C')}, row),
    };
    for (const Motion& way : others) {
      if (way.size < best.size) best = way;
    }
    if (to > 1) ConsiderRewrite(row, 1, to, true, best);
  } else if (to > from) {
    best = Priced({Shortest({Step::Sequence(to - from, 'C'), Step::Sequence(to, 'G')})}, row);
    ConsiderRewrite(row, from, to, false, best);
    if (from > 1) ConsiderRewrite(row, 1, to, true, best);
  }
  return best;
}

// Replaces `best` by a carriage return when `from_start`, then the glyphs
// of columns [from, to) of the row, when every one of them already shows
// what the model holds and the whole is shorter.
void TerminalPen::ConsiderRewrite(int row, int from, int to, bool from_start, Motion& best) const {
  ByteCount rewrite{from_start ? 1u : 0u};
  CharacterSet g0 = shown_.g0;
  for (int col = from; col < to; ++col) {
    if (!Rewritable(row, col)) return;
    AppendGlyph(static_cast<unsigned char>(frame_.At(row, col)), shape_.utf8, g0, rewrite);
    if (rewrite.size >= best.size) return;
  }
  best = {{Step::Repeat(from_start ? 1 : 0, '\r'), Step::Rewrite(from, to)}, rewrite.size};
}

// The steps of a move to `row`, with what they cost.
TerminalPen::Motion TerminalPen::Priced(std::initializer_list<Step> steps, int row) const {
  ByteCount bytes;
  CharacterSet g0 = shown_.g0;
  for (const Step& step : steps) Append(step, row, g0, bytes);
  return {steps, bytes.size};
}

// The control sequence of fewest bytes, the first of equals.
TerminalPen::Step TerminalPen::Shortest(std::initializer_list<Step> steps) const {
  std::optional<Step> best;
  std::size_t best_size = 0;
  for (const Step& step : steps) {
    ByteCount bytes;
    CharacterSet g0 = shown_.g0;
    Append(step, 0, g0, bytes);
    if (!best || bytes.size < best_size) {
      best = step;
      best_size = bytes.size;
    }
  }
  return *best;
}

template <typename Out>
void TerminalPen::Append(const Step& step, int row, CharacterSet& g0, Out& out) const {
  switch (step.kind) {
    case Step::Kind::kSequence:
      AppendCsi(step.first, step.byte, out);
      break;
    case Step::Kind::kRepeat:
      out.append(static_cast<std::size_t>(step.first), step.byte);
      break;
    case Step::Kind::kPosition:
      AppendCursorPosition({step.first, step.second}, out);
      break;
    case Step::Kind::kRewrite:
      for (int col = step.first; col < step.second; ++col) {
        AppendGlyph(static_cast<unsigned char>(frame_.At(row, col)), shape_.utf8, g0, out);
      }
      break;
  }
}

}  // namespace tavrin::console
