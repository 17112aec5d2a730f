/*
 * Emulates a terminal byte by byte, so that tests can compare the resulting cells and cursor with
 * what a program meant to show. FeedByte hands each byte to the handler for the current parser
 * state; text ends in Print, and finished control sequences in DispatchCsi. Both work on a shared
 * cursor, scroll region and pending-wrap flag. Input outside the supported set is mostly noted in
 * unsupported_ rather than thrown, and reliance on a pending wrap is counted, so a test can demand
 * that neither occurred.
 */
#include "support/vt_emulator.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tavrin::testing {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr char32_t kReplacement = U'\uFFFD';

// What the DEC Special Graphics set shows for 0x5F to 0x7E.
constexpr char32_t kFirstGraphic = 0x5F;
constexpr std::array<char32_t, 32> kDecGraphics = {
    U'\u00A0', U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
    U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
    U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
};

}  // namespace

VtEmulator::VtEmulator(int rows, int cols, char32_t fill)
    : rows_(rows),
      cols_(cols),
      cells_(static_cast<std::size_t>(rows * cols), fill),
      bottom_(rows) {}

// The parser state lives in members, so a sequence or a UTF-8 character may be split between two
// calls.
void VtEmulator::Feed(std::string_view bytes) {
  for (char byte : bytes) FeedByte(static_cast<unsigned char>(byte));
}

void VtEmulator::SetCell(int row, int col, char32_t code_point) {
  Cell(row, col) = code_point;
}

char32_t VtEmulator::At(int row, int col) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) throw std::out_of_range("no such cell");
  // Rows and columns count from 1 and cells lie row by row: with 80 columns, row 2, column 1 is
  // index 80.
  return cells_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))];
}

char32_t& VtEmulator::Cell(int row, int col) {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) throw std::out_of_range("no such cell");
  return cells_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))];
}

std::u32string VtEmulator::RowText(int row) const {
  std::u32string text;
  for (int col = 1; col <= cols_; ++col) text += At(row, col);
  return text;
}

void VtEmulator::FeedByte(unsigned char byte) {
  switch (state_) {
    case State::kGround:
      if (byte < 0x20 || byte == 0x7F) {
        Control(byte);
      } else if (byte < 0x80) {
        Print(byte);
      } else {
        Utf8Byte(byte);
      }
      return;
    case State::kEscape:
      Escape(byte);
      return;
    case State::kDesignateG0:
      if (byte == '0') {
        line_drawing_ = true;
      } else if (byte == 'B') {
        line_drawing_ = false;
      } else {
        unsupported_.push_back("ESC ( " + std::string(1, static_cast<char>(byte)));
      }
      state_ = State::kGround;
      return;
    case State::kCsi:
      CsiByte(byte);
      return;
    case State::kUtf8:
      Utf8Byte(byte);
      return;
  }
}

void VtEmulator::Control(unsigned char byte) {
  switch (byte) {
    case 0x00:
      return;
    case 0x07:
      ++bells_;
      return;
    case 0x08:
      // UseCursor reads wrap_pending_, so it has to come before the flag is cleared or the use
      // would go uncounted.
      UseCursor();
      wrap_pending_ = false;
      cursor_.col = std::max(cursor_.col - 1, 1);
      return;
    case 0x0D:
      UseCursor();
      wrap_pending_ = false;
      cursor_.col = 1;
      return;
    case 0x0A:
    case 0x0B:
    case 0x0C:
      UseCursor();
      wrap_pending_ = false;
      // Only a line feed obeys the carriage return setting; 0x0B and 0x0C keep the column.
      if (byte == 0x0A && line_feed_adds_carriage_return_) cursor_.col = 1;
      LineFeed();
      return;
    case kEsc:
      state_ = State::kEscape;
      // Parameters left from the sequence before would otherwise run into the next one.
      sequence_.clear();
      return;
    default:
      unsupported_.push_back("control " + std::to_string(byte));
      return;
  }
}

void VtEmulator::Escape(unsigned char byte) {
  state_ = State::kGround;
  if (byte == '[') {
    state_ = State::kCsi;
  } else if (byte == '(') {
    state_ = State::kDesignateG0;
  } else {
    unsupported_.push_back("ESC " + std::string(1, static_cast<char>(byte)));
  }
}

void VtEmulator::CsiByte(unsigned char byte) {
  if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
    DispatchCsi(static_cast<char>(byte));
  } else if (byte >= 0x20 && byte <= 0x3F) {
    sequence_ += static_cast<char>(byte);
  } else {
    unsupported_.push_back("CSI " + sequence_ + " broken by " + std::to_string(byte));
    state_ = State::kGround;
    // The byte that broke the sequence still counts: an ESC here starts a new sequence.
    FeedByte(byte);
  }
}

void VtEmulator::Utf8Byte(unsigned char byte) {
  if (state_ == State::kUtf8) {
    if ((byte & 0xC0) == 0x80) {
      // Each continuation byte adds six bits: E2 94 80 goes from 0x2 to 0x94 to 0x2500.
      utf8_code_point_ = (utf8_code_point_ << 6) | (byte & 0x3Fu);
      if (--utf8_remaining_ == 0) {
        state_ = State::kGround;
        Print(utf8_code_point_);
      }
      return;
    }
    // A sequence cut short shows as one replacement; the byte starts afresh.
    state_ = State::kGround;
    Print(kReplacement);
    FeedByte(byte);
    return;
  }
  // C0, C1, F5 and above, and a continuation byte with no lead, begin no valid character and show
  // as one replacement.
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_code_point_ = byte & 0x1Fu;
    utf8_remaining_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_code_point_ = byte & 0x0Fu;
    utf8_remaining_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_code_point_ = byte & 0x07u;
    utf8_remaining_ = 3;
  } else {
    Print(kReplacement);
    return;
  }
  state_ = State::kUtf8;
}

// Gives the fallback for a parameter that is absent, empty or zero. For "5;10", index 1 starts
// after the semicolon and gives 10.
int VtEmulator::Parameter(std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = sequence_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  const std::size_t end = std::min(sequence_.find(';', start), sequence_.size());
  const std::string text = sequence_.substr(start, end - start);
  if (text.empty()) return fallback;
  const int value = std::stoi(text);
  return value == 0 ? fallback : value;
}

void VtEmulator::DispatchCsi(char final_byte) {
  // Private modes return before Parameter is called, since std::stoi would throw on the question
  // mark.
  if (!sequence_.empty() && sequence_.front() == '?') {
    if (sequence_ == "?25" && (final_byte == 'h' || final_byte == 'l')) {
      cursor_visible_ = final_byte == 'h';
    } else {
      unsupported_.push_back("CSI " + sequence_ + final_byte);
    }
    return;
  }
  const int n = Parameter(0, 1);
  switch (final_byte) {
    case 'A':
      UseCursor();
      // A cursor at or below the top margin stops there, and one above it stops at row 1. With
      // top_ at 5, moving up 9 from row 7 gives 5.
      MoveTo(std::max(cursor_.row - n, cursor_.row >= top_ ? top_ : 1), cursor_.col);
      return;
    case 'B':
      UseCursor();
      MoveTo(std::min(cursor_.row + n, cursor_.row <= bottom_ ? bottom_ : rows_), cursor_.col);
      return;
    case 'C':
      UseCursor();
      MoveTo(cursor_.row, cursor_.col + n);
      return;
    case 'D':
      UseCursor();
      MoveTo(cursor_.row, cursor_.col - n);
      return;
    case 'G':
      UseCursor();
      MoveTo(cursor_.row, n);
      return;
    case 'd':
      UseCursor();
      MoveTo(n, cursor_.col);
      return;
    case 'H':
    case 'f':
      // Both coordinates are replaced, so a pending wrap cannot affect the result and UseCursor is
      // not called, unlike the moves that keep a row or column.
      MoveTo(n, Parameter(1, 1));
      return;
    case 'J': {
      // Here a missing parameter means 0, so n with its fallback of 1 cannot serve.
      const int mode = Parameter(0, 0);
      if (mode == 2) {
        for (int row = 1; row <= rows_; ++row) Erase(row, 1, cols_);
        return;
      }
      UseCursor();
      if (mode == 0) {
        Erase(cursor_.row, cursor_.col, cols_);
        for (int row = cursor_.row + 1; row <= rows_; ++row) Erase(row, 1, cols_);
      } else if (mode == 1) {
        for (int row = 1; row < cursor_.row; ++row) Erase(row, 1, cols_);
        Erase(cursor_.row, 1, cursor_.col);
      }
      return;
    }
    case 'K': {
      const int mode = Parameter(0, 0);
      UseCursor();
      wrap_pending_ = false;
      Erase(cursor_.row, mode == 0 ? cursor_.col : 1, mode == 1 ? cursor_.col : cols_);
      return;
    }
    case 'X':
      UseCursor();
      wrap_pending_ = false;
      Erase(cursor_.row, cursor_.col, std::min(cursor_.col + n - 1, cols_));
      return;
    case 'S':
      ScrollUp(n);
      return;
    case 'r': {
      const int top = Parameter(0, 1);
      const int bottom = std::min(Parameter(1, rows_), rows_);
      // A region needs at least two rows; otherwise the old margins and the cursor stay as they
      // are.
      if (top < bottom) {
        top_ = top;
        bottom_ = bottom;
        MoveTo(1, 1);
      }
      return;
    }
    case 'm':
      last_attributes_ = sequence_;
      return;
    default:
      unsupported_.push_back("CSI " + sequence_ + final_byte);
      return;
  }
}

void VtEmulator::Print(char32_t code_point) {
  // The table starts at 0x5F: q is 0x71, so index 18, the horizontal line U+2500.
  if (line_drawing_ && code_point >= kFirstGraphic && code_point < kFirstGraphic + 32) {
    code_point = kDecGraphics[code_point - kFirstGraphic];
  }
  if (wrap_pending_) {
    UseCursor();
    wrap_pending_ = false;
    cursor_.col = 1;
    LineFeed();
  }
  Cell(cursor_.row, cursor_.col) = code_point;
  // Filling the last column leaves the cursor there. The wrap happens only when another character
  // is printed, so a full bottom row does not scroll by itself.
  if (cursor_.col == cols_) {
    wrap_pending_ = true;
  } else {
    ++cursor_.col;
  }
}

void VtEmulator::LineFeed() {
  // Only the bottom margin scrolls. Below the region the cursor moves down and then stays on the
  // last row.
  if (cursor_.row == bottom_) {
    ScrollUp(1);
  } else if (cursor_.row < rows_) {
    ++cursor_.row;
  }
}

void VtEmulator::ScrollUp(int lines) {
  for (int step = 0; step < lines; ++step) {
    // Going from the top down reads each row before it is overwritten. Rows outside the margins
    // are untouched.
    for (int row = top_; row < bottom_; ++row) {
      for (int col = 1; col <= cols_; ++col) Cell(row, col) = At(row + 1, col);
    }
    Erase(bottom_, 1, cols_);
  }
}

void VtEmulator::Erase(int row, int first_col, int last_col) {
  for (int col = first_col; col <= last_col; ++col) Cell(row, col) = U' ';
}

void VtEmulator::UseCursor() {
  // Terminals differ in how they treat the cursor after the last column, so output that depends on
  // it is counted.
  if (wrap_pending_) ++uses_of_pending_wrap_;
}

void VtEmulator::MoveTo(int row, int col) {
  wrap_pending_ = false;
  cursor_.row = std::clamp(row, 1, rows_);
  cursor_.col = std::clamp(col, 1, cols_);
}

}  // namespace tavrin::testing
