// Fuzzes ParseNumber against a plain reading of its grammar that leaves the
// conversion to strtod, and NumberText against ParseNumber: the input is the
// text, and its first four bytes are also the float whose text is read back.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/text/console_error.hpp"
#include "console/text/number_text.hpp"
#include "require.hpp"

namespace {

using tavrin::console::ConsoleError;
using tavrin::console::ParseNumber;
using tavrin::fuzz::Require;

// The number at the start of `text` with everything ParseNumber passes over
// taken out: sign, digits and point, then "e", sign and digits. Empty when
// there is no digit in front of the exponent, which makes the value 0.
std::string CleanNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
  bool begun = false;
  const auto pass_over = [&] {
    if (!begun) return;
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
      ++at;
    }
  };
  const auto take = [&](bool wanted, std::string& into) {
    if (!wanted) return false;
    into += text[at++];
    begun = true;
    return true;
  };
  const auto next_is = [&](std::string_view set) {
    pass_over();
    return at < text.size() && set.find(text[at]) != std::string_view::npos;
  };

  std::string clean;
  take(next_is("+-"), clean);
  bool point = false;
  bool digit = false;
  for (;;) {
    if (take(next_is("0123456789"), clean)) {
      digit = true;
    } else if (!point && take(next_is("."), clean)) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return {};
  if (next_is("EeDd")) {
    ++at;
    clean += 'e';
    take(next_is("+-"), clean);
    while (take(next_is("0123456789"), clean)) {
    }
  }
  return clean;
}

void CheckAgainstReference(const std::string& text) {
  const std::string clean = CleanNumber(text);
  double expected = 0.0;
  bool overflow = false;
  if (!clean.empty()) {
    errno = 0;
    expected = std::strtod(clean.c_str(), nullptr);
    overflow = errno == ERANGE && std::isinf(expected);
  }
  try {
    const double value = ParseNumber(text);
    Require(!overflow, "a number beyond a double is refused");
    Require(value == expected, "ParseNumber agrees with strtod");
  } catch (const ConsoleError& error) {
    Require(overflow, "only a number beyond a double is refused");
    Require(std::string_view(error.what()) == tavrin::console::kOverflow, "refused as Overflow");
  }
}

// NumberText rounds to seven significant digits, so reading it back gives the
// value within half a unit of the seventh digit, and exactly for whole values
// of up to seven digits.
void CheckRoundTrip(float value) {
  if (!std::isfinite(value)) return;
  const double back = ParseNumber(tavrin::console::NumberText(value));
  if (std::fabs(value) < 1e7f && std::trunc(value) == value) {
    Require(static_cast<float>(back) == value,
            "a whole number of up to seven digits reads back exactly");
  }
  if (value == 0.0f) {
    Require(back == 0.0, "zero reads back as zero");
    return;
  }
  // The slack covers the rounding to 16 digits that comes first and the
  // double that the seven digits read back as.
  const double magnitude = std::fabs(static_cast<double>(value));
  const double seventh_digit = std::pow(10.0, std::floor(std::log10(magnitude)) - 6);
  Require(std::fabs(back - static_cast<double>(value)) <= 0.5 * seventh_digit + 1e-15 * magnitude,
          "NumberText rounds to the nearest seven digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckAgainstReference(text);
  if (size >= sizeof(float)) {
    float value = 0.0f;
    std::memcpy(&value, data, sizeof value);
    CheckRoundTrip(value);
  }
  return 0;
}
