#include "console/render/frame_painter.hpp"

#include <algorithm>
#include <limits>

namespace tavrin::console {

void FramePainter::PaintFrame(int scrolled, bool cleared, std::optional<Position> park) {
  Trials best;
  // A clear leaves nothing of the old rows to scroll.
  const int lines = cleared ? 0 : scrolled;
  // Without a scroll of the terminal, cells the model never wrote would stay
  // behind on their old rows; that is fine only when there are none.
  const bool in_place = lines == 0 || frame_.AllWritten(Screen::kScrollRows);
  const bool erase_all = frame_.AllWritten(Screen::kRows);
  // The ways in the order of preference, which decides between two of the
  // same length. After a clear of the model, erasing everything is usually by
  // far the shortest, so it is painted first: the others are then given up
  // early, instead of each painting most of the screen.
  constexpr int kInPlace = 0;
  constexpr int kScroll = 1;
  constexpr int kEraseAll = 2;
  constexpr int kEraseBelow = 3;
  const auto paint_erased = [&](FramePainter& painter) {
    painter.pen_.EraseAll();
    painter.PaintFrom(0, park);
  };
  if (erase_all && cleared) Try(best, kEraseAll, paint_erased);
  if (in_place) {
    Try(best, kInPlace, [&](FramePainter& painter) { painter.PaintFrom(0, park); });
  }
  if (lines > 0) {
    Try(best, kScroll, [&](FramePainter& painter) {
      painter.pen_.ScrollRegionUp(lines);
      painter.PaintFrom(0, park);
    });
  }
  if (erase_all && !cleared) Try(best, kEraseAll, paint_erased);
  // Blanks below the cursor, or below the start of its row, can go first.
  if (in_place && shown_.cursor) {
    for (const Position from : {*shown_.cursor, Position{shown_.cursor->row, 1}}) {
      if (!MayEraseBelow(from)) continue;
      Try(best, kEraseBelow, [&](FramePainter& painter) {
        painter.pen_.EraseBelow(from);
        painter.PaintFrom(0, park);
      });
    }
  }
  Adopt(best);
}

std::size_t FramePainter::Remaining() const {
  return limit_ == kNoLimit ? kNoLimit : limit_ - std::min(limit_, out_.size());
}

// Paints one way on a copy of the shadow and keeps it when it is the shortest
// yet, or as short as the best and preferred to it (a lower `preference`).
template <typename Paint>
void FramePainter::Try(Trials& trials, int preference, Paint paint) const {
  const Trial* best = trials.Best();
  const bool wins_tie = best && preference < trials.best_preference;
  const int slot = trials.best == 0 ? 1 : 0;
  Trial& trial = trials.slots[slot].emplace(shown_);
  const std::size_t limit =
      best ? std::min(best->out.size() + (wins_tie ? 1 : 0), Remaining()) : Remaining();
  FramePainter painter(frame_, shape_, trial.shown, trial.out, limit);
  painter.erase_below_ = erase_below_;
  paint(painter);
  if (!best || trial.out.size() < best->out.size() ||
      (wins_tie && trial.out.size() == best->out.size())) {
    trials.best = slot;
    trials.best_preference = preference;
  }
}

// Ways tried in their order of preference: each one is kept only when it is
// shorter than the best so far.
template <typename Paint>
void FramePainter::Try(Trials& trials, Paint paint) const {
  Try(trials, std::numeric_limits<int>::max(), paint);
}

void FramePainter::Adopt(const Trials& trials) {
  shown_ = trials.Best()->shown;
  out_ += trials.Best()->out;
}

// Erasing from `from` to the end of the screen is right only where every
// cell it reaches is to be blank, and nothing lies beyond the program's cells.
bool FramePainter::MayEraseBelow(Position from) const {
  return erase_below_ && CellIndex(from) >= frame_.blank_from;
}

// Paints every cell from `start` on that differs, in reading order, then
// leaves the cursor at `park` when given.
void FramePainter::PaintFrom(std::size_t start, std::optional<Position> park) {
  std::size_t index = start;
  // A painter over its limit is thrown away in any case.
  while (!OverLimit() && (index = NextToPaint(index)) < kCells) {
    const Position at = PositionOf(index);
    if (frame_.cells[index] != ' ') {
      pen_.MoveTo(at);
      pen_.Put(at.row, at.col);
      ++index;
    } else if (MayEraseBelow(at)) {
      FinishBelow(at, park);
      return;
    } else {
      index = CellIndex(at.row, PaintBlanks(at.row, at.col, park)) + 1;
    }
  }
  if (park && !OverLimit()) pen_.MoveTo(*park);
}

bool FramePainter::NeedsPaint(std::size_t index) const {
  return frame_.cells[index] != kNoCell && shown_.cells[index] != frame_.cells[index];
}

// The first cell from `from` on that differs, or kCells. Rows that show
// what the model holds are passed over whole.
std::size_t FramePainter::NextToPaint(std::size_t from) const {
  std::size_t index = from;
  while (index < kCells) {
    const std::size_t row_end = (index / Screen::kCols + 1) * Screen::kCols;
    if (frame_.cells.Same(shown_.cells, index, row_end)) {
      index = row_end;
      continue;
    }
    for (; index < row_end; ++index) {
      if (NeedsPaint(index)) return index;
    }
  }
  return kCells;
}

std::optional<Position> FramePainter::NextToPaint(Position from,
                                                  std::optional<Position> park) const {
  const std::size_t index = NextToPaint(CellIndex(from));
  if (index == kCells) return park;
  return PositionOf(index);
}

// A run of blanks to paint from (row, col): written as spaces or erased,
// whichever costs less counting the move to what comes after it. Returns
// the last column it took care of.
int FramePainter::PaintBlanks(int row, int col, std::optional<Position> park) {
  int stretch_end = col;
  while (stretch_end < Screen::kCols && frame_.At(row, stretch_end + 1) == ' ') ++stretch_end;
  int last = col;
  for (int c = col; c <= stretch_end; ++c) {
    if (NeedsPaint(row, c)) last = c;
  }
  const std::optional<Position> next = NextToPaint({row, last + 1}, park);
  // Erasing to the line end reaches past column 80 on a wider terminal.
  const bool erase_to_line_end = shape_.cols == Screen::kCols && stretch_end == Screen::kCols;

  pen_.MoveTo({row, col});
  Trials best;
  Try(best, [&](FramePainter& painter) {
    for (int c = col; c <= last; ++c) painter.pen_.Put(row, c);
    if (next) painter.pen_.MoveTo(*next);
  });
  Try(best, [&](FramePainter& painter) {
    if (erase_to_line_end) {
      painter.pen_.EraseToLineEnd();
    } else {
      painter.pen_.EraseCharacters(last - col + 1);
    }
    if (next) painter.pen_.MoveTo(*next);
  });
  Adopt(best);
  return last;
}

// Everything from `first`, the first cell left to paint, to the end of the
// screen is to be blank: either what is left is painted as anywhere else, or
// the screen is erased below a place between the start of the blanks and
// `first`, whichever costs less counting the move to `park`.
void FramePainter::FinishBelow(Position first, std::optional<Position> park) {
  Trials best;
  Try(best, [&](FramePainter& painter) {
    painter.erase_below_ = false;
    painter.PaintFrom(CellIndex(first), park);
  });
  const std::optional<Position> places[] = {first, Position{first.row, 1}, shown_.cursor, park,
                                            PositionOf(frame_.blank_from)};
  for (const std::optional<Position>& from : places) {
    if (!from || !MayEraseBelow(*from) || CellIndex(*from) > CellIndex(first)) continue;
    Try(best, [&](FramePainter& painter) {
      painter.pen_.EraseBelow(*from);
      if (park) painter.pen_.MoveTo(*park);
    });
  }
  Adopt(best);
}

}  // namespace tavrin::console
