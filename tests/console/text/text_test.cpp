/*
 * Checks upper-casing, comparison and bounds of the program's text type, whose characters are
 * codes 0 to 255.
 */
#include "console/text/text.hpp"

#include <gtest/gtest.h>

#include "console/text/console_error.hpp"
#include "support/texts.hpp"

namespace tavrin::console {
namespace {

using testing::CharacterOf;

TEST(Text, UpperCasingTouchesOnlyLowerCaseAscii) {
  EXPECT_EQ(UpperCase("q"), "Q");
  EXPECT_EQ(UpperCase("1"), "1");
  EXPECT_EQ(UpperCase(CharacterOf(130)), CharacterOf(130));
  // The backquote and the brace sit just outside a to z, so they catch a range that is off by one.
  EXPECT_EQ(UpperCase("az{`"), "AZ{`");
}

TEST(Text, ComparesOnUnsignedCodes) {
  EXPECT_TRUE(Text("5") >= "0" && Text("5") <= "9");
  EXPECT_TRUE(CharacterOf(0) < "0");
  EXPECT_TRUE(Text(":") > "9");
  // As a signed char 200 would be -56 and sort below the digits.
  EXPECT_TRUE(CharacterOf(200) > "9");
  EXPECT_TRUE(Text() < "0");
}

TEST(Text, RefusesWhatIsOutOfBounds) {
  EXPECT_THROW(FirstCode(""), ConsoleError);
  EXPECT_THROW(Repeated(-1, ' '), ConsoleError);
  EXPECT_EQ(FirstCode(CharacterOf(255)), 255);
  EXPECT_EQ(Repeated(0, ' '), "");
}

}  // namespace
}  // namespace tavrin::console
