#include "store/score_line.hpp"

#include <cmath>
#include <limits>

#include "console/text/console_error.hpp"
#include "console/text/number_text.hpp"

namespace tavrin::store {

namespace {

constexpr unsigned char kEndOfFileMark = 26;
constexpr unsigned char kBlank = ' ';
constexpr unsigned char kComma = ',';
constexpr unsigned char kCarriageReturn = '\r';
constexpr unsigned char kLineFeed = '\n';
constexpr unsigned char kNul = 0;

// The characters a number's text may hold, with the tab and line feed that
// ParseNumber passes over. At any other character ParseNumber has stopped, so
// nothing behind it can change the value.
bool MayContinueNumber(unsigned char code) {
  switch (code) {
    case '+':
    case '-':
    case '.':
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case '\t':
    case kLineFeed:
      return true;
    default:
      return code >= '0' && code <= '9';
  }
}

// A number beyond the range of a double, or of the game's float, cannot be
// held; it is taken like a text that is not a number.
float HeldValue(const console::Text& item) {
  double value = 0.0;
  try {
    value = console::ParseNumber(item);
  } catch (const console::ConsoleError&) {
    return 0.0f;
  }
  if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) return 0.0f;
  return static_cast<float>(value);
}

}  // namespace

console::Text ScoreLine(float value) {
  return console::NumberText(value) + " \r\n";
}

bool FirstItemScanner::Feed(std::string_view bytes) {
  for (const char byte : bytes) {
    if (!NeedsMore()) break;
    if (taken_ == kInputLimit) {
      stage_ = Stage::kUnsettled;
      break;
    }
    ++taken_;
    Take(static_cast<unsigned char>(byte));
  }
  return NeedsMore();
}

bool FirstItemScanner::NeedsMore() const {
  return stage_ == Stage::kBlanks || stage_ == Stage::kItem;
}

void FirstItemScanner::Take(unsigned char code) {
  if (code == kEndOfFileMark) {
    stage_ = stage_ == Stage::kBlanks ? Stage::kNoItem : Stage::kSettled;
    return;
  }
  if (stage_ == Stage::kBlanks) {
    if (code == kBlank) return;
    stage_ = Stage::kItem;
  }
  const bool follows_line_feed = after_line_feed_;
  after_line_feed_ = code == kLineFeed;
  if (code == kCarriageReturn && follows_line_feed) return;
  if (code == kBlank || code == kComma || code == kCarriageReturn) {
    stage_ = Stage::kSettled;
    return;
  }
  if (code == kNul) return;
  if (!MayContinueNumber(code)) {
    stage_ = Stage::kSettled;
    return;
  }
  if (item_.size() == kItemLimit) {
    stage_ = Stage::kUnsettled;
    return;
  }
  item_ += static_cast<char>(code);
}

std::optional<float> FirstItemScanner::Value() const {
  switch (stage_) {
    case Stage::kBlanks:
    case Stage::kNoItem:
      return std::nullopt;
    case Stage::kUnsettled:
      return 0.0f;
    case Stage::kItem:
    case Stage::kSettled:
      break;
  }
  return HeldValue(item_);
}

}  // namespace tavrin::store
