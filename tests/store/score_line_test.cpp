#include "store/score_line.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/patience.hpp"

namespace tavrin::store {
namespace {

using namespace std::string_literals;

std::optional<float> ScanWhole(std::string_view bytes) {
  FirstItemScanner scanner;
  scanner.Feed(bytes);
  return scanner.Value();
}

std::optional<float> ScanBytewise(std::string_view bytes) {
  FirstItemScanner scanner;
  for (const char byte : bytes) scanner.Feed(std::string_view(&byte, 1));
  return scanner.Value();
}

// Every rule that looks at the byte before, or at the stage the scan is in,
// has to hold across the edge of a chunk too.
TEST(FirstItemScanner, ChunkEdgesDoNotChangeTheValue) {
  const std::string contents[] = {
      " 1234 \r\n",
      "   ",
      "  \x1a"
      "5",
      "1\n\r2 ",
      "1\n\r\r2",
      "\n\r7",
      "1\0\0"s
      "2",
      "\0\0\0"s,
      "12\x1a"
      "3",
      "\t42,",
      "-5",
      "1\n\n\r3",
  };
  for (const std::string& content : contents) {
    EXPECT_EQ(ScanBytewise(content), ScanWhole(content)) << ::testing::PrintToString(content);
  }
}

TEST(FirstItemScanner, CarriageReturnIsDroppedOnlyRightAfterLineFeeds) {
  EXPECT_EQ(ScanWhole("1\n\n\r2 "), 12.0f);
  EXPECT_EQ(ScanWhole("1\n\r\r2"), 1.0f);
  EXPECT_EQ(ScanWhole("1\n\0\r2"s), 1.0f);
}

TEST(FirstItemScanner, LongRunsInsideTheLimitsGiveTheirValue) {
  EXPECT_EQ(ScanWhole(std::string(30000, '0') + "7 "), 7.0f);
  EXPECT_EQ(ScanWhole(std::string(FirstItemScanner::kItemLimit - 1, '0') + "7"), 7.0f);
  // Blanks and NULs are passed over, not kept, so a text's length does not bound them.
  EXPECT_EQ(ScanWhole(std::string(100000, '\0') + "7"), 7.0f);
  EXPECT_EQ(ScanWhole(std::string(100000, ' ') + "9"), 9.0f);
  EXPECT_EQ(ScanWhole(std::string(100000, ' ')), std::nullopt);
  // The value is settled at the first letter, so no length of text behind it matters.
  EXPECT_EQ(ScanWhole("12" + std::string(1 << 20, 'x')), 12.0f);
}

TEST(FirstItemScanner, InputPastALimitWithoutASettledValueGivesZero) {
  EXPECT_EQ(ScanWhole(std::string(FirstItemScanner::kItemLimit, '0') + "7"), 0.0f);
  EXPECT_EQ(ScanWhole(std::string(FirstItemScanner::kInputLimit, ' ') + "7"), 0.0f);
  EXPECT_EQ(ScanWhole("1" + std::string(FirstItemScanner::kInputLimit, '\0') + "7"), 0.0f);
}

// An endless source (a device of NUL bytes, a gigabyte of digits) must cost
// neither the memory nor the time of reading it all.
TEST(FirstItemScanner, EndlessInputIsCutShort) {
  for (const char filler : {'1', '\0', ' '}) {
    const std::string chunk(1 << 20, filler);
    FirstItemScanner scanner;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 1024; ++i) scanner.Feed(chunk);
    EXPECT_LT(std::chrono::steady_clock::now() - started, testing::kPatience);
    EXPECT_FALSE(scanner.NeedsMore());
    EXPECT_EQ(scanner.Value(), 0.0f);
  }
}

TEST(FirstItemScanner, ValuesTheGameCannotHoldGiveZero) {
  EXPECT_EQ(ScanWhole("1e39"), 0.0f);
  EXPECT_EQ(ScanWhole("-1e39"), 0.0f);
  EXPECT_EQ(ScanWhole(std::string(400, '9')), 0.0f);
  EXPECT_EQ(ScanWhole("3.4e38"), 3.4e38f);
}

}  // namespace
}  // namespace tavrin::store
