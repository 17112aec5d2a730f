/*
 * Checks the two texts for a window that is too small: a notice broken into lines that fit the
 * window, and a problem report in one line.
 */
#include "platform/windows/size_notice.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::platform {
namespace {

// Puts the wrapped lines back together with single spaces, so the wording can be checked wherever
// the breaks fall.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

TEST(SizeNoticeTest, TellsTheSizeNeededAndTheSizeFoundWithinTheWindow) {
  for (const int cols : {79, 40, 20, 12}) {
    const std::vector<std::string> lines = SizeNoticeLines(cols, 20);
    for (const std::string& line : lines) EXPECT_LE(line.size(), std::size_t(cols)) << line;
    EXPECT_EQ(Joined(lines), "Tavrin needs a window of at least 80 x 25; this one is " +
                                 std::to_string(cols) + " x 20.");
  }
  // The notice is 63 characters long here, so 79 columns hold it unbroken.
  EXPECT_EQ(SizeNoticeLines(79, 24).size(), 1u);
}

TEST(SizeNoticeTest, TheProblemIsOneLine) {
  EXPECT_EQ(SizeProblem(80, 24),
            "This program needs a console window of at least 80 columns and 25 rows; this one has "
            "80 columns and 24 rows.");
}

}  // namespace
}  // namespace tavrin::platform
