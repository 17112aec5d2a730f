/*
 * Tells whether a terminal is too small for the screen and words the message, as wrapped rows or
 * as one line. TerminalSession shows the rows, waits in Start for a larger size or a key that
 * LeavesSizeNotice accepts, and returns SizeProblem in the latter case.
 */
#include "console/size_notice.hpp"

#include <algorithm>
#include <cstddef>
#include <sstream>

#include "console/screen.hpp"

namespace tavrin::console {
namespace {

constexpr unsigned char kCtrlC = 3;
constexpr unsigned char kEsc = 27;

std::string SizeText(int cols, int rows) {
  return std::to_string(cols) + " x " + std::to_string(rows);
}

}  // namespace

std::optional<std::vector<std::string>> SizeNotice(TerminalSize size) {
  // Both dimensions must fit: 100 x 20 still gets a notice.
  if (size.rows >= Screen::kRows && size.cols >= Screen::kCols) return std::nullopt;
  const std::string text = "This needs a terminal of " + SizeText(Screen::kCols, Screen::kRows) +
                           "; this one is " + SizeText(size.cols, size.rows) + ".";
  const auto width = static_cast<std::size_t>(std::max(size.cols, 1));
  std::vector<std::string> rows;
  std::istringstream words(text);
  std::string word;
  std::string row;
  while (words >> word) {
    if (!row.empty() && row.size() + 1 + word.size() > width) {
      rows.push_back(row);
      row.clear();
    }
    // Letters past the width are dropped, not wrapped: at 5 columns "terminal" becomes "termi".
    row += (row.empty() ? "" : " ") + word.substr(0, width);
  }
  // The loop pushes a row only when the next word overflows it, so the last one is still held
  // here.
  rows.push_back(row);
  rows.resize(std::min(rows.size(), static_cast<std::size_t>(std::max(size.rows, 1))));
  return rows;
}

std::string SizeProblem(TerminalSize size) {
  return "This program needs a terminal of at least " + std::to_string(Screen::kCols) +
         " columns and " + std::to_string(Screen::kRows) + " rows; this one has " +
         std::to_string(size.cols) + " columns and " + std::to_string(size.rows) + " rows.";
}

bool LeavesSizeNotice(Key key) {
  return key.code == 'q' || key.code == 'Q' || key.code == kEsc || key.code == kCtrlC;
}

}  // namespace tavrin::console
