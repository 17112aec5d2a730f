/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions. From byte to
 * Unicode each code has one glyph; the way back also accepts a few characters that are not glyphs
 * of the page and gives nullopt for those it cannot place.
 */
#include "console/text/cp437.hpp"

#include <gtest/gtest.h>

namespace tavrin::console {
namespace {

TEST(Cp437, LineDrawingCodesMatchTheirUnicodeShapes) {
  const struct {
    unsigned char code;
    char32_t shape;
  } kBoxes[] = {{179, U'\u2502'}, {180, U'\u2524'}, {191, U'\u2510'}, {192, U'\u2514'},
                {195, U'\u251C'}, {196, U'\u2500'}, {217, U'\u2518'}, {218, U'\u250C'}};
  for (const auto& box : kBoxes) {
    SCOPED_TRACE(static_cast<int>(box.code));
    EXPECT_EQ(Cp437ToUnicode(box.code), box.shape);
    EXPECT_EQ(UnicodeToCp437(box.shape), box.code);
  }
}

TEST(Cp437, GlyphsOfTheWholePage) {
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  EXPECT_EQ(Cp437ToUnicode('~'), U'~');
  EXPECT_EQ(Cp437ToUnicode(1), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(31), U'\u25BC');
  EXPECT_EQ(Cp437ToUnicode(127), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(130), U'\u00E9');
  EXPECT_EQ(Cp437ToUnicode(224), U'\u03B1');
  EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');
}

TEST(Cp437, EveryCodeMapsBackToItself) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << code;
  }
}

TEST(Cp437, ReverseLookupBeyondTheGlyphs) {
  // Code 1 is reached from two characters, U+0001 here and its glyph U+263A; 127 likewise from
  // U+007F and U+2302.
  EXPECT_EQ(UnicodeToCp437(U'\u0001'), 1);  // controls stand for themselves
  EXPECT_EQ(UnicodeToCp437(U'\u007F'), 127);
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 225);  // beta is drawn as the sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);
  // Standing for itself ends with ASCII: 0x80 would fit in a byte, yet has no code here.
  EXPECT_EQ(UnicodeToCp437(U'\u0080'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\uFFFD'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(char32_t{0x110000}), std::nullopt);
}

}  // namespace
}  // namespace tavrin::console
