#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "console/render/renderer.hpp"
#include "console/render/screen.hpp"
#include "console/text/cp437.hpp"
#include "support/vt_emulator.hpp"

namespace tavrin::testing {

using console::Position;
using console::Renderer;
using console::Screen;
using console::TerminalShape;

inline std::size_t Occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// What a model cell looks like on the terminal.
inline char32_t Glyph(unsigned char code, bool utf8) {
  if (code >= 32 && code <= 126) return code;
  switch (code) {
    case 179:
    case 180:
    case 191:
    case 192:
    case 195:
    case 196:
    case 217:
    case 218:
      return console::Cp437ToUnicode(code);
    default:
      if (!utf8) return U'?';
      return code == 0 ? U' ' : console::Cp437ToUnicode(code);
  }
}

// What the terminal showed before the program started: different on every
// row and column, so a cell that is moved or overwritten by mistake shows.
inline char32_t Original(int row, int col) {
  return U'a' + static_cast<char32_t>((row * 3 + col) % 26);
}

// A screen, its renderer and a terminal that replays every byte rendered.
struct Rig {
  explicit Rig(TerminalShape shape, Position start = {}, bool line_feed_adds_carriage_return = true)
      : shape(shape), screen(start), renderer(shape), terminal(shape.rows, shape.cols) {
    terminal.SetLineFeedAddsCarriageReturn(line_feed_adds_carriage_return);
    for (int row = 1; row <= shape.rows; ++row) {
      for (int col = 1; col <= shape.cols; ++col) terminal.SetCell(row, col, Original(row, col));
    }
    terminal.Feed("\x1b[" + std::to_string(start.row) + ";" + std::to_string(start.col) + "H");
  }

  std::string Render() {
    std::string out;
    renderer.Render(screen, out);
    terminal.Feed(out);
    return out;
  }
  std::string Finish() {
    std::string out;
    renderer.Finish(screen, out);
    terminal.Feed(out);
    return out;
  }

  // The terminal shows the model cell for cell; cells never written still show
  // what was there before, moved up by every scroll; the cursor is where the
  // model has it; nothing was sent that terminals could take differently.
  ::testing::AssertionResult ShowsModel() const {
    std::ostringstream faults;
    int fault_count = 0;
    const auto fault = [&](int row, int col, char32_t want) {
      if (++fault_count <= 5) {
        faults << " (" << row << "," << col << ") shows U+" << std::hex
               << static_cast<std::uint32_t>(terminal.At(row, col)) << " not U+"
               << static_cast<std::uint32_t>(want) << std::dec << ";";
      }
    };
    const std::uint64_t scrolls = screen.ScrollCount();
    for (int row = 1; row <= shape.rows; ++row) {
      for (int col = 1; col <= shape.cols; ++col) {
        const bool in_model = row <= Screen::kRows && col <= Screen::kCols;
        const bool in_scrolled_rows = row < Screen::kRows && scrolls > 0;
        char32_t want = Original(row, col);
        if (in_model && screen.IsWritten(row, col)) {
          want = Glyph(screen.Cell(row, col), shape.utf8);
        } else if (in_model && in_scrolled_rows) {
          const std::uint64_t source = static_cast<std::uint64_t>(row) + scrolls;
          if (source > Screen::kScrollRows) return ::testing::AssertionFailure() << "bad model";
          want = Original(static_cast<int>(source), col);
        } else if (in_scrolled_rows) {
          continue;  // beside the program's rows: moved or not, both are fine
        }
        if (terminal.At(row, col) != want) fault(row, col, want);
      }
    }
    if (fault_count > 0) {
      return ::testing::AssertionFailure() << fault_count << " cells differ:" << faults.str();
    }
    if (terminal.CursorVisible() != screen.CursorVisible()) {
      return ::testing::AssertionFailure() << "cursor visibility differs";
    }
    const VtEmulator::Cursor want{screen.Cursor().row, std::min(screen.Cursor().col, 80)};
    if (screen.CursorVisible() && terminal.CursorAt() != want) {
      return ::testing::AssertionFailure()
             << "cursor at (" << terminal.CursorAt().row << "," << terminal.CursorAt().col << ")";
    }
    if (!terminal.Unsupported().empty()) {
      return ::testing::AssertionFailure() << "unsupported: " << terminal.Unsupported().front();
    }
    if (terminal.UsesOfPendingWrap() != 0) {
      return ::testing::AssertionFailure() << "relied on the state after the last column";
    }
    if (terminal.ScrollRegionSet()) return ::testing::AssertionFailure() << "scroll region left";
    if (terminal.LastAttributes() != "0;37;40") {
      return ::testing::AssertionFailure() << "attributes " << terminal.LastAttributes();
    }
    return ::testing::AssertionSuccess();
  }

  TerminalShape shape;
  Screen screen;
  Renderer renderer;
  VtEmulator terminal;
};

}  // namespace tavrin::testing
