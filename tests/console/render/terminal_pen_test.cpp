/*
 * Checks that a cursor move takes the fewest bytes. Pen builds matching records of the wanted
 * frame and of the terminal's contents, and its MoveTo runs one TerminalPen over them and returns
 * what was sent. Since both records hold the same text, a short step right may rewrite the cells
 * it passes.
 */
#include "console/render/terminal_pen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavrin::console {
namespace {

// A pen over a shadow that already shows `rows` of text from column 1 and
// whose cursor stands at `cursor`, with the model holding the same text.
class Pen {
 public:
  Pen(std::optional<Position> cursor, std::initializer_list<const char*> rows) {
    int row = 1;
    for (const char* text : rows) {
      screen_.MoveCursor(row++, 1);
      screen_.PutText(text);
    }
    // The frame is built from the screen, so the text must be there first; hence the optional
    // member. Cells equal to kNoCell stay unset in the shadow too.
    frame_.emplace(screen_);
    for (std::size_t index = 0; index < kCells; ++index) {
      if (frame_->cells[index] != kNoCell) {
        shown_.cells.Set(index, static_cast<unsigned char>(frame_->cells[index]));
      }
    }
    shown_.g0 = CharacterSet::kAscii;
    shown_.cursor = cursor;
  }

  std::string MoveTo(Position target) {
    std::string out;
    TerminalPen(*frame_, shape_, shown_, out, std::string::npos).MoveTo(target);
    // The shadow must follow the cursor, or the next move would start from the wrong place.
    EXPECT_EQ(shown_.cursor, target);
    return out;
  }

 private:
  Screen screen_;
  std::optional<Frame> frame_;
  TerminalShape shape_;
  TerminalShadow shown_;
};

struct MotionCase {
  const char* name;
  std::optional<Position> from;
  Position to;
  std::string bytes;
};

class Motions : public ::testing::TestWithParam<MotionCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cheapest, Motions,
    ::testing::Values(
        MotionCase{"UnknownCursorIsPlacedAbsolutely", std::nullopt, {5, 10}, "\x1b[5;10H"},
        MotionCase{"HomeLeavesOutDefaults", std::nullopt, {1, 1}, "\x1b[H"},
        MotionCase{"StayingCostsNothing", Position{3, 4}, {3, 4}, ""},
        MotionCase{"OneBackIsABackspace", Position{3, 4}, {3, 3}, "\b"},
        MotionCase{"StartOfLineIsACarriageReturn", Position{3, 40}, {3, 1}, "\r"},
        MotionCase{"NextLineIsCarriageReturnAndLineFeed", Position{3, 9}, {4, 1}, "\r\n"},
        MotionCase{"ShortStepRightRewritesTheCells", Position{1, 1}, {1, 3}, "ab"},
        MotionCase{"LongStepRightIsForward", Position{1, 10}, {1, 40}, "\x1b[30C"},
        MotionCase{"UpIsCursorUp", Position{9, 5}, {4, 5}, "\x1b[5A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Motions, FewestBytes) {
  const MotionCase& c = GetParam();
  // Going from column 1 to 3 by resending "ab" costs 2 bytes where a forward sequence costs 4.
  // From column 10 to 40 the forward sequence takes 5, far fewer than thirty cells would.
  Pen pen(c.from, {"abcdefghijklmnopqrstuvwxyz"});
  EXPECT_EQ(pen.MoveTo(c.to), c.bytes);
}

}  // namespace
}  // namespace tavrin::console
