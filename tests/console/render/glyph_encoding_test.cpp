/*
 * Pins down the bytes that show one character code, in UTF-8 and with DEC line graphics, for a
 * given character set selected beforehand. AppendGlyph both reads and updates that selection, so a
 * switch sequence appears only when the set in force does not suit the next glyph. The table rows
 * therefore give the selection before and after, and one test body runs them, once for the bytes
 * and once for their count.
 */
#include "console/render/glyph_encoding.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/text/line_drawing.hpp"

namespace tavrin::console {
namespace {

struct GlyphCase {
  const char* name;
  char code;
  bool utf8;
  CharacterSet selected;  // before the glyph
  std::string bytes;      // what shows it, switch included
  CharacterSet after;
};

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

// With DEC graphics a blank stays under the line set, while capitals, digits and punctuation first
// switch back to ASCII; code 130, which is neither ASCII nor a line, becomes a question mark. An
// unknown selection is settled first even in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Codes, Glyphs,
    ::testing::Values(GlyphCase{"Utf8LineFirst", line_drawing::kTopLeft, true,
                                CharacterSet::kUnknown, "\x1b(B\xe2\x94\x8c", CharacterSet::kAscii},
                      GlyphCase{"Utf8LineAfterText", line_drawing::kVertical, true,
                                CharacterSet::kAscii, "\xe2\x94\x82", CharacterSet::kAscii},
                      GlyphCase{"Utf8AccentedLetter", static_cast<char>(130), true,
                                CharacterSet::kAscii, "\xc3\xa9", CharacterSet::kAscii},
                      GlyphCase{"Utf8CodeZeroIsABlank", '\0', true, CharacterSet::kAscii, " ",
                                CharacterSet::kAscii},
                      GlyphCase{"DecLineSwitchesOnce", line_drawing::kHorizontal, false,
                                CharacterSet::kAscii, "\x1b(0q", CharacterSet::kLineDrawing},
                      GlyphCase{"DecLineAfterLine", line_drawing::kTeeLeft, false,
                                CharacterSet::kLineDrawing, "u", CharacterSet::kLineDrawing},
                      GlyphCase{"DecBlankKeepsGraphics", ' ', false, CharacterSet::kLineDrawing,
                                " ", CharacterSet::kLineDrawing},
                      GlyphCase{"DecCapitalSwitchesBack", 'T', false, CharacterSet::kLineDrawing,
                                "\x1b(BT", CharacterSet::kAscii},
                      GlyphCase{"DecDigitSwitchesBack", '0', false, CharacterSet::kLineDrawing,
                                "\x1b(B0", CharacterSet::kAscii},
                      GlyphCase{"DecPunctuationSwitchesBack", '-', false,
                                CharacterSet::kLineDrawing, "\x1b(B-", CharacterSet::kAscii},
                      GlyphCase{"DecOtherCodeAsQuestionMark", static_cast<char>(130), false,
                                CharacterSet::kLineDrawing, "\x1b(B?", CharacterSet::kAscii}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Glyphs, BytesAndTheSetLeftSelected) {
  const GlyphCase& c = GetParam();
  std::string out;
  CharacterSet g0 = c.selected;
  // Where char is signed, code 130 is held as -126; the cast restores 130 before the value is
  // widened.
  AppendGlyph(static_cast<unsigned char>(c.code), c.utf8, g0, out);
  EXPECT_EQ(out, c.bytes);
  EXPECT_EQ(g0, c.after);

  // Pricing goes through the same code.
  ByteCount count;
  // The call above may have changed g0. Without this reset DecLineSwitchesOnce would count 1 byte,
  // not the 4 of its expected string.
  g0 = c.selected;
  AppendGlyph(static_cast<unsigned char>(c.code), c.utf8, g0, count);
  EXPECT_EQ(count.size, c.bytes.size());
}

}  // namespace
}  // namespace tavrin::console
