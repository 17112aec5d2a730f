/*
 * Words the complaint about a window that is too small, once as a single line and once wrapped to
 * the window itself. Both take the needed size from console::Screen, so they cannot disagree.
 */
#include "platform/windows/size_notice.hpp"

#include <sstream>

#include "console/screen.hpp"

namespace tavrin::platform {

std::string SizeProblem(int cols, int rows) {
  return "This program needs a console window of at least " +
         std::to_string(console::Screen::kCols) + " columns and " +
         std::to_string(console::Screen::kRows) + " rows; this one has " + std::to_string(cols) +
         " columns and " + std::to_string(rows) + " rows.";
}

std::vector<std::string> SizeNoticeLines(int cols, int rows) {
  const std::string text = "Tavrin needs a window of at least " +
                           std::to_string(console::Screen::kCols) + " x " +
                           std::to_string(console::Screen::kRows) + "; this one is " +
                           std::to_string(cols) + " x " + std::to_string(rows) + ".";
  // Wrapped at blanks to the window's width; a word longer than that is cut.
  std::vector<std::string> lines(1);
  std::istringstream words(text);
  // A width of zero or less counts as 1, since a cut to nothing would lose the words.
  const auto width = static_cast<std::size_t>(cols < 1 ? 1 : cols);
  for (std::string word; words >> word;) {
    // The 1 is the blank between words: at width 12, "Tavrin needs" fits exactly and "a" starts
    // the next line.
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word.substr(0, width);
  }
  return lines;
}

}  // namespace tavrin::platform
