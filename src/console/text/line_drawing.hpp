#pragma once

namespace tavrin::console::line_drawing {

// The single-line box-drawing characters of code page 437 that the screens
// use, as the text characters that hold them.
inline constexpr char kVertical = static_cast<char>(179);
inline constexpr char kTeeLeft = static_cast<char>(180);
inline constexpr char kTopRight = static_cast<char>(191);
inline constexpr char kBottomLeft = static_cast<char>(192);
inline constexpr char kTeeRight = static_cast<char>(195);
inline constexpr char kHorizontal = static_cast<char>(196);
inline constexpr char kBottomRight = static_cast<char>(217);
inline constexpr char kTopLeft = static_cast<char>(218);

}  // namespace tavrin::console::line_drawing
