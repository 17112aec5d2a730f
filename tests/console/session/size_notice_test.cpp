/*
 * Checks how a terminal smaller than 25 rows by 80 columns is reported: no value when it is big
 * enough, otherwise a message wrapped into rows that fit it. A separate one-line message is for
 * the user once the wait is given up, and a key test decides which keys mean that. TerminalSize
 * takes rows first while the messages name columns first, so {24, 80} reads as 80 x 24.
 */
#include "console/session/size_notice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::console {
namespace {

using Rows = std::vector<std::string>;

TEST(SizeNotice, NothingForATerminalThatHoldsTheScreen) {
  for (const TerminalSize size :
       {TerminalSize{25, 80}, TerminalSize{30, 100}, TerminalSize{25, 300}}) {
    EXPECT_EQ(SizeNotice(size), std::nullopt);
  }
}

TEST(SizeNotice, TellsTheSizeNeededAndFoundInRowsThatFit) {
  struct Case {
    TerminalSize size;
    Rows rows;
  };
  // At 30 columns the first row ends after 29 characters, since adding "25;" would make 33. At 4
  // columns "needs" is cut to "need", and its last letter is dropped, not carried to the next row.
  const Case cases[] = {
      {{24, 80}, {"This needs a terminal of 80 x 25; this one is 80 x 24."}},
      {{20, 60}, {"This needs a terminal of 80 x 25; this one is 60 x 20."}},
      {{40, 79}, {"This needs a terminal of 80 x 25; this one is 79 x 40."}},
      {{10, 30}, {"This needs a terminal of 80 x", "25; this one is 30 x 10."}},
      {{2, 12}, {"This needs a", "terminal of"}},  // as much as there is room for
      {{3, 4}, {"This", "need", "a"}},             // words longer than a row are cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.cols) + "x" + std::to_string(c.size.rows));
    const auto notice = SizeNotice(c.size);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(*notice, c.rows);
    for (const std::string& row : *notice) {
      EXPECT_LE(row.size(), static_cast<std::size_t>(c.size.cols));
    }
  }
}

TEST(SizeNotice, TheLineForTheUserOnceTheWaitIsGivenUp) {
  EXPECT_EQ(SizeProblem({20, 70}),
            "This program needs a terminal of at least 80 columns and 25 rows; this one has 70 "
            "columns and 20 rows.");
}

TEST(SizeNotice, QEscAndCtrlCGiveUpTheWait) {
  for (const Key key : {Key{'q', 0}, Key{'Q', 0}, Key{27, 0}, Key{3, 0}}) {
    EXPECT_TRUE(LeavesSizeNotice(key));
  }
  for (const Key key : {Key{'n', 0}, Key{'\r', 0}, Key{0, 16}, Key{0, 81}}) {
    EXPECT_FALSE(LeavesSizeNotice(key));  // not even Alt+Q or PgDn, whose scan code is Q's
  }
}

}  // namespace
}  // namespace tavrin::console
