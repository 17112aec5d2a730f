#include "console/renderer.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "console/cp437.hpp"
#include "console/line_drawing.hpp"
#include "console/utf8_encoding.hpp"

namespace tavrin::console {
namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kLightGreyOnBlack = "\x1b[0;37;40m";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kSelectAscii = "\x1b(B";
constexpr std::string_view kSelectLineDrawing = "\x1b(0";
constexpr std::string_view kEraseScreen = "\x1b[2J";
constexpr std::string_view kEraseToLineEnd = "\x1b[K";
constexpr std::string_view kEraseBelow = "\x1b[J";
constexpr std::string_view kResetScrollRegion = "\x1b[r";

// Counts the bytes it is given instead of keeping them, so that a way of
// moving can be priced by the same code that makes its bytes.
struct ByteCount {
  ByteCount& operator+=(char) {
    ++size;
    return *this;
  }
  ByteCount& operator+=(std::string_view bytes) {
    size += bytes.size();
    return *this;
  }
  void append(std::size_t count, char) { size += count; }
  std::size_t size = 0;
};

template <typename Out>
void AppendDecimal(int value, Out& out) {
  std::array<char, 12> digits{};
  const char* end = std::to_chars(digits.begin(), digits.end(), value).ptr;
  out += std::string_view(digits.begin(), static_cast<std::size_t>(end - digits.begin()));
}

// A control sequence with one numeric parameter, which is left out when it is
// the default of 1.
template <typename Out>
void AppendCsi(int count, char final_byte, Out& out) {
  out += kCsi;
  if (count != 1) AppendDecimal(count, out);
  out += final_byte;
}

// Cursor position with every parameter that equals its default left out.
template <typename Out>
void AppendCursorPosition(Position target, Out& out) {
  out += kCsi;
  if (target.row != 1) AppendDecimal(target.row, out);
  if (target.col != 1) {
    out += ';';
    AppendDecimal(target.col, out);
  }
  out += 'H';
}

// The letter that shows a line-drawing code in the DEC Special Graphics set.
std::optional<char> LineDrawingLetter(unsigned char code) {
  switch (code) {
    case static_cast<unsigned char>(line_drawing::kVertical):
      return 'x';
    case static_cast<unsigned char>(line_drawing::kTeeLeft):
      return 'u';
    case static_cast<unsigned char>(line_drawing::kTopRight):
      return 'k';
    case static_cast<unsigned char>(line_drawing::kBottomLeft):
      return 'm';
    case static_cast<unsigned char>(line_drawing::kTeeRight):
      return 't';
    case static_cast<unsigned char>(line_drawing::kHorizontal):
      return 'q';
    case static_cast<unsigned char>(line_drawing::kBottomRight):
      return 'j';
    case static_cast<unsigned char>(line_drawing::kTopLeft):
      return 'l';
    default:
      return std::nullopt;
  }
}

// Which G0 set a code's bytes need. The DEC Special Graphics set replaces
// only 0x5F-0x7E, so blanks, digits and capitals show the same under either
// set and never force a switch.
enum class Needs : std::uint8_t { kEither, kAscii, kLineDrawing };

bool Printable(unsigned char code) {
  return code >= 32 && code <= 126;
}

Needs NeedsOf(unsigned char code, bool utf8) {
  constexpr unsigned char kFirstReplacedByGraphics = 0x5F;
  if (Printable(code)) return code >= kFirstReplacedByGraphics ? Needs::kAscii : Needs::kEither;
  if (!utf8 && LineDrawingLetter(code)) return Needs::kLineDrawing;
  return Needs::kEither;
}

template <typename Out>
void AppendGlyphBytes(unsigned char code, bool utf8, Out& out) {
  if (Printable(code)) {
    out += static_cast<char>(code);
  } else if (!utf8) {
    out += LineDrawingLetter(code).value_or('?');
  } else if (const char32_t code_point = Cp437ToUnicode(code); code_point == U'\0') {
    out += ' ';  // code 0 has no glyph of its own; a PC shows it as a blank
  } else {
    AppendUtf8(code_point, out);
  }
}

std::size_t CellIndex(int row, int col) {
  return static_cast<std::size_t>((row - 1) * Screen::kCols + (col - 1));
}

std::size_t CellIndex(Position at) {
  return CellIndex(at.row, at.col);
}

std::ptrdiff_t Offset(std::size_t index) {
  return static_cast<std::ptrdiff_t>(index);
}

Position PositionOf(std::size_t index) {
  return {static_cast<int>(index / Screen::kCols) + 1, static_cast<int>(index % Screen::kCols) + 1};
}

}  // namespace

// The model's cells, read once a frame.
struct Renderer::Frame {
  explicit Frame(const Screen& screen) {
    auto cell = cells.begin();
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) *cell++ = screen.Cell(row, col);
    }
    // Clearing writes every cell and a scroll brings in only written blanks,
    // so once the screen was cleared no cell is left unwritten.
    if (screen.ClearCount() == 0) {
      cell = cells.begin();
      for (int row = 1; row <= Screen::kRows; ++row) {
        for (int col = 1; col <= Screen::kCols; ++col, ++cell) {
          if (!screen.IsWritten(row, col)) *cell = kNoCell;
        }
      }
      first_unwritten =
          static_cast<std::size_t>(std::find(cells.begin(), cells.end(), kNoCell) - cells.begin());
    }
    // Blank rows at the end are passed over whole.
    static constexpr std::array<CellState, Screen::kCols> kBlankRow = [] {
      std::array<CellState, Screen::kCols> row{};
      row.fill(' ');
      return row;
    }();
    while (blank_from > 0 && std::equal(kBlankRow.begin(), kBlankRow.end(),
                                        cells.begin() + Offset(blank_from - Screen::kCols))) {
      blank_from -= Screen::kCols;
    }
    while (blank_from > 0 && cells[blank_from - 1] == ' ') --blank_from;
  }

  bool AllWritten(int last_row) const {
    return first_unwritten >= static_cast<std::size_t>(last_row * Screen::kCols);
  }

  std::array<CellState, kCells> cells;
  std::size_t first_unwritten = kCells;
  std::size_t blank_from = kCells;  // every cell from here to the end is a written blank
};

// Turns the difference between the model and what the terminal is known to
// show into bytes, updating the shadow as it goes. Where there is more than one
// way, each is painted on a copy of the shadow and the shortest kept; a way is
// given up as soon as it is no shorter than the best so far.
class Renderer::Painter {
 public:
  static constexpr std::size_t kNoLimit = std::string::npos;

  Painter(const Frame& frame, const TerminalShape& shape, Shown& shown, std::string& out,
          std::size_t limit = kNoLimit)
      : frame_(frame),
        shape_(shape),
        shown_(shown),
        out_(out),
        limit_(limit),
        // Erasing below reaches past the program's cells on a larger terminal.
        erase_below_(shape.rows == Screen::kRows && shape.cols == Screen::kCols) {}

  // Paints the frame the cheapest of the ways that are correct after `lines`
  // scrolls of the model (0 when it was cleared or did not scroll), leaving the
  // cursor at `park` when given.
  void PaintFrame(int lines, std::optional<Position> park) {
    std::optional<Trial> best;
    // Without a scroll of the terminal, cells the model never wrote would stay
    // behind on their old rows; that is fine only when there are none.
    const bool in_place = lines == 0 || frame_.AllWritten(Screen::kScrollRows);
    if (in_place) {
      Try(best, [&](Painter& painter) { painter.PaintChanges(park); });
    }
    if (lines > 0) {
      Try(best, [&](Painter& painter) {
        painter.ScrollRegionUp(lines);
        painter.PaintChanges(park);
      });
    }
    if (frame_.AllWritten(Screen::kRows)) {
      Try(best, [&](Painter& painter) {
        painter.EraseAll();
        painter.PaintChanges(park);
      });
    }
    // Blanks below the cursor, or below the start of its row, can go first.
    if (in_place && shown_.cursor) {
      for (const Position from : {*shown_.cursor, Position{shown_.cursor->row, 1}}) {
        if (!MayEraseBelow(from)) continue;
        Try(best, [&](Painter& painter) {
          painter.EraseBelow(from);
          painter.PaintChanges(park);
        });
      }
    }
    Adopt(std::move(*best));
  }

 private:
  struct Trial {
    Shown shown;
    std::string out;
  };

  // A piece of a move of the cursor.
  struct Step {
    enum class Kind : std::uint8_t { kSequence, kRepeat, kPosition, kRewrite };
    static Step Sequence(int count, char final_byte) {
      return {Kind::kSequence, final_byte, count, 0};
    }
    // A count of 0 stands for nothing.
    static Step Repeat(int count, char byte) { return {Kind::kRepeat, byte, count, 0}; }
    static Step Position(Position target) { return {Kind::kPosition, 'H', target.row, target.col}; }
    // The cells of the target's row in columns [from, to), written again.
    static Step Rewrite(int from, int to) { return {Kind::kRewrite, 0, from, to}; }

    Kind kind;
    char byte;   // the sequence's final byte, or the character repeated
    int first;   // the count, the row, or the first column written again
    int second;  // the column, or the column after the last one written again
  };

  // A vertical and a horizontal part of a move, of up to two steps each.
  struct Steps {
    void push_back(const Step& step) { items.at(count++) = step; }
    const Step* begin() const { return items.data(); }
    const Step* end() const { return items.data() + count; }
    std::array<Step, 4> items{};
    std::size_t count = 0;
  };

  // A way to move, priced before any of its bytes are made.
  struct Motion {
    Motion() = default;
    Motion(std::initializer_list<Step> way, std::size_t bytes) : size(bytes) {
      for (const Step& step : way) steps.push_back(step);
    }
    Steps steps;
    std::size_t size = 0;
  };

  bool OverLimit() const { return out_.size() >= limit_; }
  std::size_t Remaining() const {
    return limit_ == kNoLimit ? kNoLimit : limit_ - std::min(limit_, out_.size());
  }

  // Paints one way on a copy of the shadow and keeps it when it is the shortest yet.
  template <typename Paint>
  void Try(std::optional<Trial>& best, Paint paint) const {
    Trial trial{shown_, {}};
    Painter painter(frame_, shape_, trial.shown, trial.out,
                    best ? std::min(best->out.size(), Remaining()) : Remaining());
    painter.erase_below_ = erase_below_;
    paint(painter);
    if (!best || trial.out.size() < best->out.size()) best = std::move(trial);
  }

  void Adopt(Trial&& trial) {
    shown_ = std::move(trial.shown);
    out_ += trial.out;
  }

  void EraseAll() {
    if (shape_.rows == Screen::kRows && shape_.cols == Screen::kCols) {
      out_ += kEraseScreen;
    } else {
      // A larger terminal keeps whatever lies outside the program's 80 x 25.
      for (int row = 1; row <= Screen::kRows; ++row) {
        MoveTo({row, 1});
        AppendCsi(Screen::kCols, 'X', out_);
      }
    }
    if (OverLimit()) return;  // thrown away in any case
    shown_.cells.fill(' ');
  }

  // Moves the terminal's rows 1-24 up, unknown content and all, leaving the
  // last row and anything below the program's rows where they are.
  void ScrollRegionUp(int lines) {
    out_ += kCsi;
    out_ += "1;";
    AppendDecimal(Screen::kScrollRows, out_);
    out_ += 'r';
    AppendCursorPosition({Screen::kScrollRows, 1}, out_);
    out_.append(static_cast<std::size_t>(lines), '\n');
    out_ += kResetScrollRegion;  // which also homes the cursor
    const auto kept = static_cast<std::ptrdiff_t>((Screen::kScrollRows - lines) * Screen::kCols);
    const auto region_end = shown_.cells.begin() + Screen::kScrollRows * Screen::kCols;
    std::move(region_end - kept, region_end, shown_.cells.begin());
    std::fill(shown_.cells.begin() + kept, region_end, ' ');
    shown_.cursor = Position{1, 1};
  }

  // Erasing from `from` to the end of the screen is right only where every
  // cell it reaches is to be blank, and nothing lies beyond the program's cells.
  bool MayEraseBelow(Position from) const {
    return erase_below_ && CellIndex(from) >= frame_.blank_from;
  }

  void EraseBelow(Position from) {
    MoveTo(from);
    out_ += kEraseBelow;
    if (OverLimit()) return;
    std::fill(shown_.cells.begin() + Offset(CellIndex(from)), shown_.cells.end(), ' ');
  }

  void PaintChanges(std::optional<Position> park) { PaintFrom(0, park); }

  // Paints every cell from `start` on that differs, in reading order, then
  // leaves the cursor at `park` when given.
  void PaintFrom(std::size_t start, std::optional<Position> park) {
    std::size_t index = start;
    // A painter over its limit is thrown away in any case.
    while (!OverLimit() && (index = NextToPaint(index)) < kCells) {
      const Position at = PositionOf(index);
      if (frame_.cells[index] != ' ') {
        MoveTo(at);
        Put(at.row, at.col);
        ++index;
      } else if (MayEraseBelow(at)) {
        FinishBelow(at, park);
        return;
      } else {
        index = CellIndex(at.row, PaintBlanks(at.row, at.col, park)) + 1;
      }
    }
    if (park && !OverLimit()) MoveTo(*park);
  }

  CellState ShownAt(int row, int col) const { return shown_.cells[CellIndex(row, col)]; }
  CellState TargetAt(int row, int col) const { return frame_.cells[CellIndex(row, col)]; }

  bool NeedsPaint(std::size_t index) const {
    return frame_.cells[index] != kNoCell && shown_.cells[index] != frame_.cells[index];
  }
  bool NeedsPaint(int row, int col) const { return NeedsPaint(CellIndex(row, col)); }
  // A cell that can be written again, to move the cursor past it, without changing anything.
  bool Rewritable(int row, int col) const {
    return TargetAt(row, col) != kNoCell && ShownAt(row, col) == TargetAt(row, col);
  }

  // The first cell from `from` on that differs, or kCells. Rows that show
  // what the model holds are passed over whole.
  std::size_t NextToPaint(std::size_t from) const {
    std::size_t index = from;
    while (index < kCells) {
      const std::size_t row_end = (index / Screen::kCols + 1) * Screen::kCols;
      if (std::equal(frame_.cells.begin() + Offset(index), frame_.cells.begin() + Offset(row_end),
                     shown_.cells.begin() + Offset(index))) {
        index = row_end;
        continue;
      }
      for (; index < row_end; ++index) {
        if (NeedsPaint(index)) return index;
      }
    }
    return kCells;
  }

  std::optional<Position> NextToPaint(Position from, std::optional<Position> park) const {
    const std::size_t index = NextToPaint(CellIndex(from));
    if (index == kCells) return park;
    return PositionOf(index);
  }

  // A run of blanks to paint from (row, col): written as spaces or erased,
  // whichever costs less counting the move to what comes after it. Returns
  // the last column it took care of.
  int PaintBlanks(int row, int col, std::optional<Position> park) {
    int stretch_end = col;
    while (stretch_end < Screen::kCols && TargetAt(row, stretch_end + 1) == ' ') ++stretch_end;
    int last = col;
    for (int c = col; c <= stretch_end; ++c) {
      if (NeedsPaint(row, c)) last = c;
    }
    const std::optional<Position> next = NextToPaint({row, last + 1}, park);
    // Erasing to the line end reaches past column 80 on a wider terminal.
    const bool erase_to_line_end = shape_.cols == Screen::kCols && stretch_end == Screen::kCols;

    MoveTo({row, col});
    std::optional<Trial> best;
    Try(best, [&](Painter& painter) {
      for (int c = col; c <= last; ++c) painter.Put(row, c);
      if (next) painter.MoveTo(*next);
    });
    Try(best, [&](Painter& painter) {
      if (erase_to_line_end) {
        painter.EraseToLineEnd();
      } else {
        painter.EraseCharacters(last - col + 1);
      }
      if (next) painter.MoveTo(*next);
    });
    Adopt(std::move(*best));
    return last;
  }

  // Everything from `first`, the first cell left to paint, to the end of the
  // screen is to be blank: either what is left is painted as anywhere else, or
  // the screen is erased below a place between the start of the blanks and
  // `first`, whichever costs less counting the move to `park`.
  void FinishBelow(Position first, std::optional<Position> park) {
    std::optional<Trial> best;
    Try(best, [&](Painter& painter) {
      painter.erase_below_ = false;
      painter.PaintFrom(CellIndex(first), park);
    });
    const std::optional<Position> places[] = {first, Position{first.row, 1}, shown_.cursor, park,
                                              PositionOf(frame_.blank_from)};
    for (const std::optional<Position>& from : places) {
      if (!from || !MayEraseBelow(*from) || CellIndex(*from) > CellIndex(first)) continue;
      Try(best, [&](Painter& painter) {
        painter.EraseBelow(*from);
        if (park) painter.MoveTo(*park);
      });
    }
    Adopt(std::move(*best));
  }

  void EraseToLineEnd() {
    out_ += kEraseToLineEnd;
    for (int c = shown_.cursor->col; c <= Screen::kCols; ++c) {
      shown_.cells[CellIndex(shown_.cursor->row, c)] = ' ';
    }
  }

  void EraseCharacters(int count) {
    AppendCsi(count, 'X', out_);
    for (int c = shown_.cursor->col; c < shown_.cursor->col + count; ++c) {
      shown_.cells[CellIndex(shown_.cursor->row, c)] = ' ';
    }
  }

  // Writes the model's cell at the cursor, which must stand there.
  void Put(int row, int col) {
    const auto code = static_cast<unsigned char>(TargetAt(row, col));
    AppendGlyph(code, shown_.g0, out_);
    shown_.cells[CellIndex(row, col)] = code;
    // Terminals disagree about where the cursor is after the last column.
    if (col == Screen::kCols) {
      shown_.cursor.reset();
    } else {
      shown_.cursor = Position{row, col + 1};
    }
  }

  template <typename Out>
  void AppendGlyph(unsigned char code, CharacterSet& g0, Out& out) const {
    const Needs needs = NeedsOf(code, shape_.utf8);
    if (needs == Needs::kLineDrawing) {
      if (g0 != CharacterSet::kLineDrawing) {
        out += kSelectLineDrawing;
        g0 = CharacterSet::kLineDrawing;
      }
    } else if (needs == Needs::kAscii || g0 == CharacterSet::kUnknown) {
      if (g0 != CharacterSet::kAscii) {
        out += kSelectAscii;
        g0 = CharacterSet::kAscii;
      }
    }
    AppendGlyphBytes(code, shape_.utf8, out);
  }

  void MoveTo(Position target) {
    if (shown_.cursor == target) return;
    for (const Step& step : CheapestMotion(target).steps) Append(step, target.row, shown_.g0, out_);
    shown_.cursor = target;
  }

  // The shortest way to `target`: an absolute position, or a vertical and a
  // horizontal step, the latter possibly by writing again what cells show.
  Motion CheapestMotion(Position target) const {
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
  Motion Horizontal(int row, int from, int to) const {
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
  void ConsiderRewrite(int row, int from, int to, bool from_start, Motion& best) const {
    ByteCount rewrite{from_start ? 1u : 0u};
    CharacterSet g0 = shown_.g0;
    for (int col = from; col < to; ++col) {
      if (!Rewritable(row, col)) return;
      AppendGlyph(static_cast<unsigned char>(TargetAt(row, col)), g0, rewrite);
      if (rewrite.size >= best.size) return;
    }
    best = {{Step::Repeat(from_start ? 1 : 0, '\r'), Step::Rewrite(from, to)}, rewrite.size};
  }

  // The steps of a move to `row`, with what they cost.
  Motion Priced(std::initializer_list<Step> steps, int row) const {
    ByteCount bytes;
    CharacterSet g0 = shown_.g0;
    for (const Step& step : steps) Append(step, row, g0, bytes);
    return {steps, bytes.size};
  }

  // The control sequence of fewest bytes, the first of equals.
  Step Shortest(std::initializer_list<Step> steps) const {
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
  void Append(const Step& step, int row, CharacterSet& g0, Out& out) const {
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
          AppendGlyph(static_cast<unsigned char>(TargetAt(row, col)), g0, out);
        }
        break;
    }
  }

  const Frame& frame_;
  const TerminalShape& shape_;
  Shown& shown_;
  std::string& out_;
  std::size_t limit_;  // a painter whose bytes reach this is cut off
  bool erase_below_;
};

Renderer::Renderer(TerminalShape shape) : shape_(shape) {}

void Renderer::Render(const Screen& screen, std::string& out) {
  Present(screen, out, false);
}

void Renderer::Invalidate() {
  shown_ = Shown{};
  cursor_visible_.reset();
  attributes_sent_ = false;
}

void Renderer::Finish(const Screen& screen, std::string& out) {
  Present(screen, out, true);
  if (shown_.g0 != CharacterSet::kAscii) {
    out += kSelectAscii;
    shown_.g0 = CharacterSet::kAscii;
  }
  out += kResetAttributes;
  attributes_sent_ = false;
}

void Renderer::Present(const Screen& screen, std::string& out, bool handing_back) {
  if (!attributes_sent_) {
    out += kLightGreyOnBlack;
    attributes_sent_ = true;
  }
  const bool show_cursor = handing_back || screen.CursorVisible();
  // Hiding first keeps the cursor from being seen racing over the cells.
  if (!show_cursor && cursor_visible_ != false) {
    out += kHideCursor;
    cursor_visible_ = false;
  }
  out.append(static_cast<std::size_t>(screen.BeepCount() - beeps_), '\a');

  std::optional<Position> park;
  if (show_cursor)
    park = Position{screen.Cursor().row, std::min(screen.Cursor().col, Screen::kCols)};
  UpdateCells(screen, out, park);

  if (show_cursor && cursor_visible_ != true) {
    out += kShowCursor;
    cursor_visible_ = true;
  }
  beeps_ = screen.BeepCount();
  scrolls_ = screen.ScrollCount();
  clears_ = screen.ClearCount();
}

void Renderer::UpdateCells(const Screen& screen, std::string& out, std::optional<Position> park) {
  const bool cleared = screen.ClearCount() != clears_;
  const auto lines = cleared ? 0
                             : static_cast<int>(std::min<std::uint64_t>(
                                   screen.ScrollCount() - scrolls_, Screen::kScrollRows));
  const Frame frame(screen);
  Painter(frame, shape_, shown_, out).PaintFrame(lines, park);
}

}  // namespace tavrin::console
