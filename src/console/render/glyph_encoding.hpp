#pragma once

#include <cstdint>
#include <optional>

#include "console/render/control_sequences.hpp"
#include "console/text/cp437.hpp"
#include "console/text/line_drawing.hpp"
#include "console/text/utf8_encoding.hpp"

namespace tavrin::console {

// The G0 character set a terminal is known to have selected.
enum class CharacterSet : std::uint8_t { kUnknown, kAscii, kLineDrawing };

// Which G0 set a code's bytes need. Terminals disagree on which characters
// the DEC Special Graphics set replaces (some replace only 0x5F-0x7E, others
// capitals or digits and punctuation as well), so only a blank, which none
// replaces, may go out under either set.
enum class GlyphNeeds : std::uint8_t { kEither, kAscii, kLineDrawing };

// The letter that shows a line-drawing code in the DEC Special Graphics set.
// Inline, as all of this file: the renderer prices every way it considers by
// encoding it, so these run for nearly every cell of every frame.
constexpr std::optional<char> DecGraphicsLetter(unsigned char code) {
  switch (code) {
    case static_cast<unsigned char>(line_drawing::kVertical):
      return 'x';
    case static_cast<unsigned char>(line_drawing::kTeeLeft):
      return 'u';
    case static_cast<unsigned char>(line_drawing::kTopRight):
      return 'k';
    case static_cast<unsigned char>(line_drawing::kBottomLeft):
      return 'm';
    case static_cast<unsigned char>(line_drawing::kTeeRight):
      return 't';
    case static_cast<unsigned char>(line_drawing::kHorizontal):
      return 'q';
    case static_cast<unsigned char>(line_drawing::kBottomRight):
      return 'j';
    case static_cast<unsigned char>(line_drawing::kTopLeft):
      return 'l';
    default:
      return std::nullopt;
  }
}

constexpr GlyphNeeds NeedsOf(unsigned char code, bool utf8) {
  if (code == ' ') return GlyphNeeds::kEither;
  if (!utf8 && DecGraphicsLetter(code)) return GlyphNeeds::kLineDrawing;
  return GlyphNeeds::kAscii;
}

// The bytes that show `code` once the set it needs is selected: ASCII as it
// is, line drawing as UTF-8 or as the letter of the DEC set, any other code as
// UTF-8 or, without it, as "?".
template <typename Out>
void AppendGlyphBytes(unsigned char code, bool utf8, Out& out) {
  if (code >= 32 && code <= 126) {
    out += static_cast<char>(code);
  } else if (!utf8) {
    out += DecGraphicsLetter(code).value_or('?');
  } else if (const char32_t code_point = Cp437ToUnicode(code); code_point == U'\0') {
    out += ' ';  // code 0 has no glyph of its own; a PC shows it as a blank
  } else {
    AppendUtf8(code_point, out);
  }
}

// Appends what shows `code` at the cursor, switching G0 first when the code
// needs the other set; `g0` follows what the terminal has selected.
template <typename Out>
void AppendGlyph(unsigned char code, bool utf8, CharacterSet& g0, Out& out) {
  const GlyphNeeds needs = NeedsOf(code, utf8);
  if (needs == GlyphNeeds::kLineDrawing) {
    if (g0 != CharacterSet::kLineDrawing) {
      out += sequences::kSelectLineDrawing;
      g0 = CharacterSet::kLineDrawing;
    }
  } else if (needs == GlyphNeeds::kAscii || g0 == CharacterSet::kUnknown) {
    if (g0 != CharacterSet::kAscii) {
      out += sequences::kSelectAscii;
      g0 = CharacterSet::kAscii;
    }
  }
  AppendGlyphBytes(code, utf8, out);
}

}  // namespace tavrin::console
