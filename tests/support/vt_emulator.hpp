#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::testing {

// A small xterm-like terminal: enough of ECMA-48 and the VT100 to replay what
// the program sends and read back what a user would see. Cells hold Unicode
// code points; input is UTF-8, with the DEC Special Graphics set available in
// G0. Anything it does not understand is collected rather than ignored, and so
// is every use of the cursor while a wrap is pending, where real terminals
// disagree; a test can insist that there was none of either.
class VtEmulator {
 public:
  struct Cursor {
    int row = 1;
    int col = 1;
    friend bool operator==(const Cursor&, const Cursor&) = default;
  };

  explicit VtEmulator(int rows = 25, int cols = 80, char32_t fill = U' ');

  void Feed(std::string_view bytes);

  // Sets a cell directly, as if some earlier program had left it there.
  void SetCell(int row, int col, char32_t code_point);
  // Whether the tty in front of the terminal turns each line feed into a
  // carriage return and a line feed, as it does unless output processing is off.
  void SetLineFeedAddsCarriageReturn(bool adds) { line_feed_adds_carriage_return_ = adds; }

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  char32_t At(int row, int col) const;
  std::u32string RowText(int row) const;

  Cursor CursorAt() const { return cursor_; }
  bool CursorVisible() const { return cursor_visible_; }
  bool WrapPending() const { return wrap_pending_; }
  bool LineDrawingSelected() const { return line_drawing_; }
  bool ScrollRegionSet() const { return top_ != 1 || bottom_ != rows_; }
  int Bells() const { return bells_; }
  // The parameters of the last SGR sequence, as sent ("0;37;40").
  const std::string& LastAttributes() const { return last_attributes_; }

  const std::vector<std::string>& Unsupported() const { return unsupported_; }
  int UsesOfPendingWrap() const { return uses_of_pending_wrap_; }

 private:
  enum class State : std::uint8_t { kGround, kEscape, kDesignateG0, kCsi, kUtf8 };

  void FeedByte(unsigned char byte);
  void Control(unsigned char byte);
  void Escape(unsigned char byte);
  void CsiByte(unsigned char byte);
  void Utf8Byte(unsigned char byte);
  void DispatchCsi(char final_byte);
  int Parameter(std::size_t index, int fallback) const;

  void Print(char32_t code_point);
  void LineFeed();
  void ScrollUp(int lines);
  void Erase(int row, int first_col, int last_col);
  // Notes an operation whose effect depends on where the cursor is.
  void UseCursor();
  void MoveTo(int row, int col);

  char32_t& Cell(int row, int col);

  int rows_;
  int cols_;
  std::vector<char32_t> cells_;
  Cursor cursor_;
  bool cursor_visible_ = true;
  bool wrap_pending_ = false;
  bool line_drawing_ = false;
  bool line_feed_adds_carriage_return_ = false;
  int top_ = 1;
  int bottom_;
  int bells_ = 0;
  std::string last_attributes_;
  std::vector<std::string> unsupported_;
  int uses_of_pending_wrap_ = 0;

  State state_ = State::kGround;
  std::string sequence_;  // the bytes of the escape or control sequence being read
  char32_t utf8_code_point_ = 0;
  int utf8_remaining_ = 0;
};

}  // namespace tavrin::testing
