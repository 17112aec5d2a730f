#include "console/text/number_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/text/console_error.hpp"

namespace tavrin::console {

namespace {

constexpr int kShownDigits = 7;
constexpr int kWidenedDigits = 16;

// A positive magnitude as 0.digits x 10^point, with no zero at either end of
// the digits.
struct DecimalDigits {
  std::string digits;
  int point = 0;
};

// The widened value is rounded to 16 digits, and that digit string to 7 with a
// tie in the eighth digit going up, where printf would round it to even.
DecimalDigits ShownDigits(double magnitude) {
  // "d.ddddddddddddddde+XX". The C libraries the game is built with round
  // printf's digits correctly, and printf is there in every one of them, unlike
  // a floating-point to_chars. The point it writes follows the locale, so only
  // the digits before the "e" are taken.
  char buffer[48];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*e", kWidenedDigits - 1, magnitude);
  const std::string scientific(buffer, static_cast<std::size_t>(length));
  const std::size_t exponent_at = scientific.find('e');
  std::string widened;
  for (std::size_t at = 0; at < exponent_at; ++at) {
    if (scientific[at] >= '0' && scientific[at] <= '9') widened += scientific[at];
  }

  DecimalDigits result;
  result.point = std::atoi(scientific.c_str() + exponent_at + 1) + 1;
  result.digits = widened.substr(0, kShownDigits);
  if (widened[kShownDigits] >= '5') {
    int position = kShownDigits - 1;
    while (position >= 0 && result.digits[static_cast<std::size_t>(position)] == '9') {
      result.digits[static_cast<std::size_t>(position)] = '0';
      --position;
    }
    if (position < 0) {
      result.digits = "1";
      ++result.point;
    } else {
      ++result.digits[static_cast<std::size_t>(position)];
    }
  }
  result.digits.erase(result.digits.find_last_not_of('0') + 1);
  return result;
}

std::string FixedForm(const DecimalDigits& number) {
  const int count = static_cast<int>(number.digits.size());
  if (number.point >= count) {
    return number.digits + std::string(static_cast<std::size_t>(number.point - count), '0');
  }
  if (number.point > 0) {
    const auto whole = static_cast<std::size_t>(number.point);
    return number.digits.substr(0, whole) + "." + number.digits.substr(whole);
  }
  return "." + std::string(static_cast<std::size_t>(-number.point), '0') + number.digits;
}

std::string ExponentForm(const DecimalDigits& number) {
  std::string form = number.digits.substr(0, 1);
  if (number.digits.size() > 1) form += "." + number.digits.substr(1);
  const int exponent = number.point - 1;
  form += exponent < 0 ? "E-" : "E+";
  const int size = std::abs(exponent);
  if (size < 10) form += '0';
  return form + std::to_string(size);
}

bool IsPassedOver(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// More digits than any double's rounding can depend on (a halfway point between
// two doubles has at most 767 significant digits). Digits past this only tell
// whether the tail is zero, which one extra nonzero digit stands for.
constexpr std::size_t kKeptDigits = 800;

// Beyond these decimal exponents of 0.digits the value is infinite or zero in
// any case; the bounds keep the text handed to strtod short.
constexpr std::int64_t kOverflowPoint = 400;
constexpr std::int64_t kUnderflowPoint = -400;

// Exponent digits past this cannot change the outcome; stopping the count here
// keeps it far from the limits of its type.
constexpr std::int64_t kExponentCap = 1'000'000'000'000;

// Reads the number character by character, so that a text of any length costs
// one pass and bounded memory.
class NumberReader {
 public:
  explicit NumberReader(const Text& text) : text_(text) {}

  double Read() {
    while (at_ < text_.size() && IsLeadingBlank(text_[at_])) ++at_;
    const bool negative = !Accept('+') && Accept('-');
    ReadMantissa();
    const std::int64_t exponent = ReadExponent();
    if (kept_.empty()) return 0.0;

    const std::int64_t point = point_ + exponent;
    if (point > kOverflowPoint) throw ConsoleError(kOverflow);
    if (point < kUnderflowPoint) return 0.0;
    const double magnitude = Converted(point);
    return negative && magnitude != 0.0 ? -magnitude : magnitude;
  }

 private:
  // Passes over the blanks inside the number, then takes c when it comes next.
  bool Accept(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      started_ = true;
      return true;
    }
    return false;
  }

  bool AcceptDigit(char& digit) {
    SkipBlanks();
    if (at_ < text_.size() && IsDigit(text_[at_])) {
      digit = text_[at_++];
      started_ = true;
      return true;
    }
    return false;
  }

  // Before its first character the number may be preceded only by the leading
  // blanks, which do not include the carriage return.
  void SkipBlanks() {
    if (!started_) return;
    while (at_ < text_.size() && IsPassedOver(text_[at_])) ++at_;
  }

  void ReadMantissa() {
    bool seen_point = false;
    for (;;) {
      char digit = '0';
      if (AcceptDigit(digit)) {
        TakeDigit(digit, seen_point);
      } else if (!seen_point && Accept('.')) {
        seen_point = true;
      } else {
        return;
      }
    }
  }

  void TakeDigit(char digit, bool after_point) {
    if (kept_.empty() && digit == '0') {
      if (after_point) --point_;
      return;
    }
    if (!after_point) ++point_;
    if (kept_.size() < kKeptDigits) {
      kept_ += digit;
    } else if (digit != '0') {
      dropped_nonzero_ = true;
    }
  }

  std::int64_t ReadExponent() {
    SkipBlanks();
    if (at_ >= text_.size() || !IsExponentLetter(text_[at_])) return 0;
    ++at_;
    const bool negative = !Accept('+') && Accept('-');
    std::int64_t exponent = 0;
    char digit = '0';
    while (AcceptDigit(digit)) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (digit - '0');
    }
    return negative ? -exponent : exponent;
  }

  // The kept digits with an integer exponent and no point, so the conversion
  // neither meets the locale's decimal point nor the original long text.
  // strtod rounds correctly and every C++ library has it, which is not yet
  // so for from_chars of a double.
  double Converted(std::int64_t point) const {
    std::string digits = kept_;
    if (dropped_nonzero_) digits += '1';
    const std::string clean =
        digits + "e" + std::to_string(point - static_cast<std::int64_t>(digits.size()));
    // Out of range shows in the value itself: infinite above, zero below.
    const double magnitude = std::strtod(clean.c_str(), nullptr);
    if (std::isinf(magnitude)) throw ConsoleError(kOverflow);
    return magnitude;
  }

  const Text& text_;
  std::size_t at_ = 0;
  bool started_ = false;
  std::string kept_;
  bool dropped_nonzero_ = false;
  // The value read so far is 0.kept_ x 10^point_.
  std::int64_t point_ = 0;
};

}  // namespace

Text NumberText(float value) {
  // The game never holds these; they get a readable text rather than digits.
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  if (value == 0.0f) return " 0";

  const Text sign = value < 0 ? "-" : " ";
  const double magnitude = std::fabs(static_cast<double>(value));
  // Every number the game shows is whole and of up to seven digits, whose text
  // is its plain digits: they skip the general rounding and its printf, which
  // the panel would otherwise pay for at every update.
  constexpr double kPlainBelow = 1e7;
  if (magnitude < kPlainBelow && magnitude == std::floor(magnitude)) {
    return sign + std::to_string(static_cast<std::int32_t>(magnitude));
  }
  const DecimalDigits number = ShownDigits(magnitude);
  const int count = static_cast<int>(number.digits.size());
  const bool exponent_form =
      number.point > kShownDigits || std::abs(number.point - count) > kShownDigits;
  return sign + (exponent_form ? ExponentForm(number) : FixedForm(number));
}

Text FieldText(float value) {
  return NumberText(value).substr(1);
}

double ParseNumber(const Text& text) {
  return NumberReader(text).Read();
}

}  // namespace tavrin::console
