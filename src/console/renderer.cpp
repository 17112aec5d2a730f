#include "console/renderer.hpp"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "console/cp437.hpp"
#include "console/line_drawing.hpp"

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
constexpr std::string_view kResetScrollRegion = "\x1b[r";

// A control sequence with one numeric parameter, which is left out when it is
// the default of 1.
std::string Csi(int count, char final_byte) {
  std::string sequence(kCsi);
  if (count != 1) sequence += std::to_string(count);
  sequence += final_byte;
  return sequence;
}

// Cursor position with every parameter that equals its default left out.
std::string CursorPosition(Position target) {
  std::string sequence(kCsi);
  if (target.row != 1) sequence += std::to_string(target.row);
  if (target.col != 1) sequence += ';' + std::to_string(target.col);
  sequence += 'H';
  return sequence;
}

std::string Shortest(std::initializer_list<std::string> candidates) {
  return *std::ranges::min_element(candidates, {}, &std::string::size);
}

void AppendUtf8(char32_t code_point, std::string& out) {
  const auto value = static_cast<std::uint32_t>(code_point);
  const auto byte = [](std::uint32_t bits) { return static_cast<char>(bits); };
  if (value < 0x80) {
    out += byte(value);
  } else if (value < 0x800) {
    out += byte(0xC0 | (value >> 6));
    out += byte(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += byte(0xE0 | (value >> 12));
    out += byte(0x80 | ((value >> 6) & 0x3F));
    out += byte(0x80 | (value & 0x3F));
  } else {
    out += byte(0xF0 | (value >> 18));
    out += byte(0x80 | ((value >> 12) & 0x3F));
    out += byte(0x80 | ((value >> 6) & 0x3F));
    out += byte(0x80 | (value & 0x3F));
  }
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

// Which G0 set a glyph's bytes need. The DEC Special Graphics set replaces
// only 0x5F-0x7E, so blanks, digits and capitals show the same under either
// set and never force a switch.
enum class Needs : std::uint8_t { kEither, kAscii, kLineDrawing };

struct Glyph {
  std::string bytes;
  Needs needs = Needs::kEither;
};

Glyph GlyphOf(unsigned char code, bool utf8) {
  constexpr unsigned char kFirstReplacedByGraphics = 0x5F;
  if (code >= 32 && code <= 126) {
    return {std::string(1, static_cast<char>(code)),
            code >= kFirstReplacedByGraphics ? Needs::kAscii : Needs::kEither};
  }
  if (!utf8) {
    if (const auto letter = LineDrawingLetter(code)) {
      return {std::string(1, *letter), Needs::kLineDrawing};
    }
    return {"?", Needs::kEither};
  }
  const char32_t code_point = Cp437ToUnicode(code);
  // Code 0 has no glyph of its own; a PC shows it as a blank.
  if (code_point == U'\0') return {" ", Needs::kEither};
  Glyph glyph;
  AppendUtf8(code_point, glyph.bytes);
  return glyph;
}

std::size_t CellIndex(int row, int col) {
  return static_cast<std::size_t>((row - 1) * Screen::kCols + (col - 1));
}

bool AllWritten(const Screen& screen, int last_row) {
  for (int row = 1; row <= last_row; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      if (!screen.IsWritten(row, col)) return false;
    }
  }
  return true;
}

}  // namespace

// Turns the difference between the model and what the terminal is known to
// show into bytes, updating the shadow as it goes. A painter may work on a
// copy of the shadow, so that alternatives can be tried and the shortest kept.
class Renderer::Painter {
 public:
  Painter(const Screen& screen, const TerminalShape& shape, Shown& shown, std::string& out)
      : screen_(screen), shape_(shape), shown_(shown), out_(out) {}

  void EraseAll() {
    if (shape_.rows == Screen::kRows && shape_.cols == Screen::kCols) {
      out_ += kEraseScreen;
    } else {
      // A larger terminal keeps whatever lies outside the program's 80 x 25.
      for (int row = 1; row <= Screen::kRows; ++row) {
        MoveTo({row, 1});
        out_ += Csi(Screen::kCols, 'X');
      }
    }
    shown_.cells.fill(' ');
  }

  // Moves the terminal's rows 1-24 up, unknown content and all, leaving the
  // last row and anything below the program's rows where they are.
  void ScrollRegionUp(int lines) {
    out_ += kCsi;
    out_ += "1;" + std::to_string(Screen::kScrollRows) + 'r';
    out_ += CursorPosition({Screen::kScrollRows, 1});
    out_.append(static_cast<std::size_t>(lines), '\n');
    out_ += kResetScrollRegion;  // which also homes the cursor
    const auto kept = static_cast<std::ptrdiff_t>((Screen::kScrollRows - lines) * Screen::kCols);
    const auto region_end = shown_.cells.begin() + Screen::kScrollRows * Screen::kCols;
    std::move(region_end - kept, region_end, shown_.cells.begin());
    std::fill(shown_.cells.begin() + kept, region_end, ' ');
    shown_.cursor = Position{1, 1};
  }

  // Paints every cell that differs, in reading order, then leaves the cursor
  // at `park` when given.
  void PaintChanges(std::optional<Position> park) {
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        if (!NeedsPaint(row, col)) continue;
        if (screen_.Cell(row, col) == ' ') {
          col = PaintBlanks(row, col, park);
        } else {
          MoveTo({row, col});
          Put(row, col);
        }
      }
    }
    if (park) MoveTo(*park);
  }

 private:
  struct Motion {
    std::string bytes;
    CharacterSet g0;
  };

  std::optional<unsigned char>& ShownAt(int row, int col) {
    return shown_.cells[CellIndex(row, col)];
  }
  std::optional<unsigned char> ShownAt(int row, int col) const {
    return shown_.cells[CellIndex(row, col)];
  }

  bool NeedsPaint(int row, int col) const {
    return screen_.IsWritten(row, col) && ShownAt(row, col) != screen_.Cell(row, col);
  }
  // A cell that can be written again, to move the cursor past it, without changing anything.
  bool Rewritable(int row, int col) const {
    return screen_.IsWritten(row, col) && ShownAt(row, col) == screen_.Cell(row, col);
  }

  std::optional<Position> NextToPaint(Position from, std::optional<Position> park) const {
    for (int row = from.row; row <= Screen::kRows; ++row) {
      for (int col = row == from.row ? from.col : 1; col <= Screen::kCols; ++col) {
        if (NeedsPaint(row, col)) return Position{row, col};
      }
    }
    return park;
  }

  // A run of blanks to paint from (row, col): written as spaces or erased,
  // whichever costs less counting the move to what comes after it. Returns
  // the last column it took care of.
  int PaintBlanks(int row, int col, std::optional<Position> park) {
    int stretch_end = col;
    while (stretch_end < Screen::kCols && screen_.IsWritten(row, stretch_end + 1) &&
           screen_.Cell(row, stretch_end + 1) == ' ') {
      ++stretch_end;
    }
    int last = col;
    for (int c = col; c <= stretch_end; ++c) {
      if (NeedsPaint(row, c)) last = c;
    }
    const std::optional<Position> next = NextToPaint({row, last + 1}, park);
    // Erasing to the line end reaches past column 80 on a wider terminal.
    const bool erase_to_line_end = shape_.cols == Screen::kCols && stretch_end == Screen::kCols;

    MoveTo({row, col});
    const auto attempt = [&](auto paint) {
      std::pair<Shown, std::string> trial{shown_, {}};
      Painter painter(screen_, shape_, trial.first, trial.second);
      paint(painter);
      if (next) painter.MoveTo(*next);
      return trial;
    };
    auto spaces = attempt([&](Painter& painter) {
      for (int c = col; c <= last; ++c) painter.Put(row, c);
    });
    auto erased = attempt([&](Painter& painter) {
      if (erase_to_line_end) {
        painter.EraseToLineEnd();
      } else {
        painter.EraseCharacters(last - col + 1);
      }
    });
    auto& best = erased.second.size() < spaces.second.size() ? erased : spaces;
    shown_ = std::move(best.first);
    out_ += best.second;
    return last;
  }

  void EraseToLineEnd() {
    out_ += kEraseToLineEnd;
    for (int c = shown_.cursor->col; c <= Screen::kCols; ++c) ShownAt(shown_.cursor->row, c) = ' ';
  }

  void EraseCharacters(int count) {
    out_ += Csi(count, 'X');
    for (int c = shown_.cursor->col; c < shown_.cursor->col + count; ++c) {
      ShownAt(shown_.cursor->row, c) = ' ';
    }
  }

  // Writes the model's cell at the cursor, which must stand there.
  void Put(int row, int col) {
    AppendGlyph(screen_.Cell(row, col), shown_.g0, out_);
    ShownAt(row, col) = screen_.Cell(row, col);
    // Terminals disagree about where the cursor is after the last column.
    if (col == Screen::kCols) {
      shown_.cursor.reset();
    } else {
      shown_.cursor = Position{row, col + 1};
    }
  }

  void AppendGlyph(unsigned char code, CharacterSet& g0, std::string& out) const {
    const Glyph glyph = GlyphOf(code, shape_.utf8);
    if (glyph.needs == Needs::kLineDrawing) {
      if (g0 != CharacterSet::kLineDrawing) {
        out += kSelectLineDrawing;
        g0 = CharacterSet::kLineDrawing;
      }
    } else if (glyph.needs == Needs::kAscii || g0 == CharacterSet::kUnknown) {
      if (g0 != CharacterSet::kAscii) {
        out += kSelectAscii;
        g0 = CharacterSet::kAscii;
      }
    }
    out += glyph.bytes;
  }

  void MoveTo(Position target) {
    if (shown_.cursor == target) return;
    Motion motion = CheapestMotion(target);
    out_ += motion.bytes;
    shown_.g0 = motion.g0;
    shown_.cursor = target;
  }

  // The shortest way to `target`: an absolute position, or a vertical and a
  // horizontal step, the latter possibly by writing again what cells show.
  Motion CheapestMotion(Position target) const {
    Motion best{CursorPosition(target), shown_.g0};
    if (!shown_.cursor) return best;
    const Position from = *shown_.cursor;
    const auto consider = [&best](std::string vertical, Motion horizontal) {
      if (vertical.size() + horizontal.bytes.size() < best.bytes.size()) {
        best = {std::move(vertical) + horizontal.bytes, horizontal.g0};
      }
    };

    if (target.row > from.row) {
      const int down = target.row - from.row;
      consider(Shortest({Csi(down, 'B'), Csi(target.row, 'd')}),
               Horizontal(target.row, from.col, target.col));
      // A line feed is sent only from column 1, where it lands in column 1
      // whether or not the tty adds a carriage return to it. It cannot scroll:
      // no scroll region is set while painting and no target lies below row 25.
      consider((from.col == 1 ? "" : "\r") + std::string(static_cast<std::size_t>(down), '\n'),
               Horizontal(target.row, 1, target.col));
    } else if (target.row < from.row) {
      consider(Shortest({Csi(from.row - target.row, 'A'), Csi(target.row, 'd')}),
               Horizontal(target.row, from.col, target.col));
    } else {
      consider("", Horizontal(target.row, from.col, target.col));
    }
    return best;
  }

  // The shortest way along `row` from one column to another.
  Motion Horizontal(int row, int from, int to) const {
    Motion best{"", shown_.g0};
    if (to < from) {
      const int back = from - to;
      best.bytes = Shortest({std::string(static_cast<std::size_t>(back), '\b'), Csi(back, 'D'),
                             Csi(to, 'G'), to == 1 ? "\r" : "\r" + Csi(to - 1, 'C')});
      if (to > 1) ConsiderRewrite(row, 1, to, "\r", best);
    } else if (to > from) {
      best.bytes = Shortest({Csi(to - from, 'C'), Csi(to, 'G')});
      ConsiderRewrite(row, from, to, "", best);
      if (from > 1) ConsiderRewrite(row, 1, to, "\r", best);
    }
    return best;
  }

  // Replaces `best` by `prefix` and the glyphs of columns [from, to) of the
  // row when every one of them already shows what the model holds and the
  // whole is shorter.
  void ConsiderRewrite(int row, int from, int to, std::string_view prefix, Motion& best) const {
    Motion rewrite{std::string(prefix), shown_.g0};
    for (int col = from; col < to; ++col) {
      if (!Rewritable(row, col)) return;
      AppendGlyph(screen_.Cell(row, col), rewrite.g0, rewrite.bytes);
      if (rewrite.bytes.size() >= best.bytes.size()) return;
    }
    best = std::move(rewrite);
  }

  const Screen& screen_;
  const TerminalShape& shape_;
  Shown& shown_;
  std::string& out_;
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

// Tries each way of getting there that is correct for what happened since the
// last frame and keeps the shortest.
void Renderer::UpdateCells(const Screen& screen, std::string& out, std::optional<Position> park) {
  const bool cleared = screen.ClearCount() != clears_;
  const bool scrolled = !cleared && screen.ScrollCount() != scrolls_;

  std::optional<std::pair<Shown, std::string>> best;
  const auto attempt = [&](auto prepare) {
    std::pair<Shown, std::string> trial{shown_, {}};
    Painter painter(screen, shape_, trial.first, trial.second);
    prepare(painter);
    painter.PaintChanges(park);
    if (!best || trial.second.size() < best->second.size()) best = std::move(trial);
  };

  // Without a scroll of the terminal, cells the model never wrote would stay
  // behind on their old rows; that is fine only when there are none.
  if (!scrolled || AllWritten(screen, Screen::kScrollRows)) attempt([](Painter&) {});
  if (scrolled) {
    const auto lines = static_cast<int>(
        std::min<std::uint64_t>(screen.ScrollCount() - scrolls_, Screen::kScrollRows));
    attempt([lines](Painter& painter) { painter.ScrollRegionUp(lines); });
  }
  if (AllWritten(screen, Screen::kRows)) attempt([](Painter& painter) { painter.EraseAll(); });

  shown_ = std::move(best->first);
  out += best->second;
}

}  // namespace tavrin::console
