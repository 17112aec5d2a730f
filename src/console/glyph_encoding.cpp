/*
 * Gives each of eight line-drawing codes its letter in the DEC Special Graphics set, and derives
 * from that mapping which G0 set a code's bytes need.
 */
#include "console/glyph_encoding.hpp"

#include "console/line_drawing.hpp"

namespace tavrin::console {

std::optional<char> DecGraphicsLetter(unsigned char code) {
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

GlyphNeeds NeedsOf(unsigned char code, bool utf8) {
  if (code == ' ') return GlyphNeeds::kEither;
  // With UTF-8 a line-drawing code falls through to kAscii, because it then goes out as UTF-8
  // bytes and not as a DEC letter.
  if (!utf8 && DecGraphicsLetter(code)) return GlyphNeeds::kLineDrawing;
  return GlyphNeeds::kAscii;
}

}  // namespace tavrin::console
