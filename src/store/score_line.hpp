#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/text/text.hpp"

namespace tavrin::store {

// The whole contents of HISCORE.DAT for `value`: NumberText, one blank, CR LF.
console::Text ScoreLine(float value);

// Reads the first item of HISCORE.DAT from its bytes, fed in chunks of any size,
// and gives the value of that item as the game holds it.
//
// Only what can still change the value is read: the scan stops at the end of
// the item, and also at the first character that no number can contain, since
// ParseNumber stops there too. Whatever the input, the scan keeps no more than
// kItemLimit bytes of the item and looks at no more than kInputLimit bytes.
class FirstItemScanner {
 public:
  // The item is a text, so it can never need more than a text can hold.
  static constexpr std::size_t kItemLimit = console::kMaxTextLength;
  // Blanks before the item and NUL bytes within it are passed over without
  // being kept; this bounds them, so that an endless file (a device that
  // yields NUL bytes, say) ends the scan within a few hundredths of a second.
  static constexpr std::size_t kInputLimit = std::size_t{16} << 20;

  // Takes the next bytes of the file; false once no more of them are needed.
  bool Feed(std::string_view bytes);
  bool NeedsMore() const;

  // Once the file has ended or no more is needed: nothing when the file ended
  // before its first item began, otherwise the value of the item. A value the
  // game cannot hold, or one left unsettled at either limit, counts as 0,
  // like an item that is not a number.
  std::optional<float> Value() const;

 private:
  enum class Stage { kBlanks, kItem, kSettled, kNoItem, kUnsettled };

  void Take(unsigned char code);

  Stage stage_ = Stage::kBlanks;
  std::size_t taken_ = 0;
  bool after_line_feed_ = false;
  console::Text item_;
};

}  // namespace tavrin::store
