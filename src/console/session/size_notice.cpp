/*
 * Decides whether a terminal can hold the whole screen and, if not, wraps a notice by words into
 * the size it has. TerminalSession takes the presence of a notice as its test for too small; at
 * start-up it passes queued keys to LeavesSizeNotice and returns SizeProblem once one gives up.
 */
#include "console/session/size_notice.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "console/render/screen.hpp"

namespace tavrin::console {
namespace {

constexpr unsigned char kCtrlC = 3;
constexpr unsigned char kEsc = 27;

std::string SizeText(int cols, int rows) {
  return std::to_string(cols) + " x " + std::to_string(rows);
}

}  // namespace

std::optional<std::vector<std::string>> SizeNotice(TerminalSize size) {
  if (size.rows >= Screen::kRows && size.cols >= Screen::kCols) return std::nullopt;
  const std::string text = "This needs a terminal of " + SizeText(Screen::kCols, Screen::kRows) +
                           "; this one is " + SizeText(size.cols, size.rows) + ".";
  const auto width = static_cast<std::size_t>(std::max(size.cols, 1));
  std::vector<std::string> rows;
  // Split by hand: a string stream would bring the library's whole locale
  // machinery into the web page's wasm, doubling it.
  std::string row;
  const std::string_view words(text);
  for (std::size_t start = 0; start < words.size();) {
    // At the last word find gives npos; unclamped, end + 1 would wrap to 0 and the loop would
    // start over.
    const std::size_t end = std::min(words.find(' ', start), words.size());
    const std::string_view word = words.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    // At 40 columns the first row ends at 38 characters, since a space and "one" would make it 42.
    if (!row.empty() && row.size() + 1 + word.size() > width) {
      rows.push_back(row);
      row.clear();
    }
    if (!row.empty()) row += ' ';
    row += word.substr(0, width);
  }
  rows.push_back(row);
  // Only ever shrinks, so no blank rows are added; the top row stays even for zero rows.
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
