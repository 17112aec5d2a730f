/*
 * Checks both directions between numbers and text. NumberText writes a float with a leading sign
 * position and at most seven significant digits, and FieldText gives the same without that
 * position. ParseNumber reads a double from the start of a text, stops at what cannot belong to
 * it, and throws ConsoleError when the value is too large.
 */
#include "console/text/number_text.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "console/text/console_error.hpp"

namespace tavrin::console {
namespace {

struct NumberCase {
  float value;
  const char* text;
};

TEST(NumberTextTest, GivesSignPositionThenFixedOrExponentForm) {
  // Fixed form holds while seven places on either side of the point are enough. So .0000001 stays
  // fixed, but 1.5E-07 would need eight decimals and 10000000 has eight digits, so both take an
  // exponent.
  const NumberCase cases[] = {
      {0.0f, " 0"},
      {7.0f, " 7"},
      {1100.0f, " 1100"},
      {-1.0f, "-1"},
      {12.5f, " 12.5"},
      {-0.5f, "-.5"},
      {0.05f, " .05"},
      {2.0f / 3.0f, " .6666667"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {1234567.5f, " 1234568"},
      {0.0000001f, " .0000001"},
      {0.00000001f, " 1E-08"},
      {0.00000015f, " 1.5E-07"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(NumberTextTest, RoundsAndReachesTheEndsOfTheFloatRange) {
  const NumberCase cases[] = {
      {-0.0f, " 0"},
      // An exact tie in the eighth digit rounds up, not to even.
      {0.44140625f, " .4414063"},
      // Stored as 9.999999747e-05: the carry runs out of the first digit.
      {0.0001f, " .0001"},
      {-12345678.0f, "-1.234568E+07"},
      {FLT_MAX, " 3.402823E+38"},
      {-FLT_MAX, "-3.402823E+38"},
      {FLT_MIN, " 1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(NumberTextTest, GivesSomeTextForValuesTheGameNeverHolds) {
  const float infinity = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(NumberText(std::numeric_limits<float>::quiet_NaN()).empty());
  EXPECT_EQ(NumberText(-infinity).front(), '-');
  EXPECT_EQ(NumberText(infinity).front(), ' ');
}

TEST(FieldTextTest, DropsTheSignPositionOfEitherSign) {
  EXPECT_EQ(FieldText(0.0f), "0");
  EXPECT_EQ(FieldText(7.0f), "7");
  EXPECT_EQ(FieldText(1100.0f), "1100");
  // The first character goes whatever it is, so the minus of -1 is lost.
  EXPECT_EQ(FieldText(-1.0f), "1");
}

struct ParseCase {
  std::string text;
  double value;
};

TEST(ParseNumberTest, ReadsTheNumberAtTheStartOfTheText) {
  // Spaces are skipped even inside a number, so "- 1 2 . 5 e 1" is read as -12.5e1, which is -125.
  // The letter d marks an exponent just as e does.
  const ParseCase cases[] = {
      {"", 0},
      {"007", 7},
      {" 250", 250},
      {"1 2", 12},
      {"12abc", 12},
      {"abc", 0},
      {"-3", -3},
      {"+7", 7},
      {".5", 0.5},
      {"1E3", 1000},
      {"1d3", 1000},
      {"1e-2", 0.01},
      {"2D+2", 200},
      {" 45 \r\n", 45},
      {"\t\n 5", 5},
      {"- 1 2 . 5 e 1", -125},
      {"1\r2", 12},
      {"0.1", 0.1},
      {"1.7976931348623157e308", DBL_MAX},
      {"1e-320", 1e-320},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseNumberTest, StopsWhereTheTextCannotContinueTheNumber) {
  // An exponent without digits is ignored, so "1E+" is 1. A value too small for a double becomes 0
  // and is no error.
  const ParseCase cases[] = {
      {"1.2.3", 1.2}, {"1E2.5", 100}, {"1E2-3", 100}, {"1E", 1},     {"1E+", 1},      {"-", 0},
      {".", 0},       {"--5", 0},     {"+-5", 0},     {"E5", 0},     {"\r5", 0},      {"&H10", 0},
      {"0x1p3", 0},   {"inf", 0},     {"nan", 0},     {"1e-400", 0}, {"0e999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseNumberTest, RefusesAValueBeyondDoubleRange) {
  // The third text lies just past DBL_MAX, which itself is still read. The last has an exponent
  // too long for an integer type.
  const std::string texts[] = {
      "1e309",
      "-1e309",
      "1.7976931348623159e308",
      "1" + std::string(400, '0'),
      "1e" + std::string(40, '9'),
  };
  for (const auto& text : texts) {
    EXPECT_THROW(ParseNumber(text), ConsoleError) << text.substr(0, 30);
  }
}

TEST(ParseNumberTest, HandlesVeryLongTexts) {
  const std::string zeros(1'000'000, '0');
  // A million digits and the exponent cancel out to 1, so the range can be judged only once both
  // are combined.
  EXPECT_EQ(ParseNumber("1" + zeros + "e-1000000"), 1.0);
  EXPECT_EQ(ParseNumber("." + zeros + "5e1000000"), 0.5);
  EXPECT_EQ(ParseNumber("1e-" + std::string(40, '9')), 0.0);
  // Halfway between two doubles rounds to even, but a nonzero digit far past
  // the halfway point must still round up.
  EXPECT_EQ(ParseNumber("9007199254740993"), 9007199254740992.0);
  EXPECT_EQ(ParseNumber("9007199254740993." + zeros + "1"), 9007199254740994.0);
}

}  // namespace
}  // namespace tavrin::console
