#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "console/render/terminal_shadow.hpp"
#include "console/render/terminal_shape.hpp"

namespace tavrin::console {

// How to get the terminal somewhere: moves the cursor by the fewest bytes,
// writes the model's cell where it stands, and erases, appending the bytes to
// `out` and keeping `shown` up to date. A pen is a view: a copy of the shadow
// and a fresh string make a pen that tries a way out without committing to it.
// Once `out` reaches `limit` the way is thrown away, so erasing spares itself
// the update of the shadow.
class TerminalPen {
 public:
  TerminalPen(const Frame& frame, const TerminalShape& shape, TerminalShadow& shown,
              std::string& out, std::size_t limit)
      : frame_(frame), shape_(shape), shown_(shown), out_(out), limit_(limit) {}

  void MoveTo(Position target);
  // Writes the model's cell at the cursor, which must stand at (row, col).
  void Put(int row, int col);

  void EraseAll();
  void EraseBelow(Position from);
  void EraseToLineEnd();
  void EraseCharacters(int count);
  // Moves the terminal's rows 1-24 up, unknown content and all, leaving the
  // last row and anything below the program's rows where they are.
  void ScrollRegionUp(int lines);

 private:
  // A piece of a move of the cursor.
  struct Step {
    enum class Kind : std::uint8_t { kSequence, kRepeat, kPosition, kRewrite };
    static Step Sequence(int count, char final_byte) {
      return {Kind::kSequence, final_byte, count, 0};
    }
    // A count of 0 stands for nothing.
    static Step Repeat(int count, char byte) { return {Kind::kRepeat, byte, count, 0}; }
    static Step Position(Position target) { return {Kind::kPosition, 'H', target.row, target.col}; }
    // The cells of the target's row in columns [from, to), written again.
    static Step Rewrite(int from, int to) { return {Kind::kRewrite, 0, from, to}; }

    Kind kind;
    char byte;   // the sequence's final byte, or the character repeated
    int first;   // the count, the row, or the first column written again
    int second;  // the column, or the column after the last one written again
  };

  // A vertical and a horizontal part of a move, of up to two steps each.
  struct Steps {
    void push_back(const Step& step) { items.at(count++) = step; }
    const Step* begin() const { return items.data(); }
    const Step* end() const { return items.data() + count; }
    std::array<Step, 4> items{};
    std::size_t count = 0;
  };

  // A way to move, priced before any of its bytes are made.
  struct Motion {
    Motion() = default;
    Motion(std::initializer_list<Step> way, std::size_t bytes) : size(bytes) {
      for (const Step& step : way) steps.push_back(step);
    }
    Steps steps;
    std::size_t size = 0;
  };

  bool Discarded() const { return out_.size() >= limit_; }
  // A cell that can be written again, to move the cursor past it, without changing anything.
  bool Rewritable(int row, int col) const;

  Motion CheapestMotion(Position target) const;
  Motion Horizontal(int row, int from, int to) const;
  void ConsiderRewrite(int row, int from, int to, bool from_start, Motion& best) const;
  Motion Priced(std::initializer_list<Step> steps, int row) const;
  Step Shortest(std::initializer_list<Step> steps) const;
  template <typename Out>
  void Append(const Step& step, int row, CharacterSet& g0, Out& out) const;

  const Frame& frame_;
  const TerminalShape& shape_;
  TerminalShadow& shown_;
  std::string& out_;
  std::size_t limit_;
};

}  // namespace tavrin::console
