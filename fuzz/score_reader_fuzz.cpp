// Fuzzes the reader of the high-score file against a plain reading of its
// rules: the whole file is cut at its end mark, the first item taken out and
// handed to ParseNumber, where the scanner works byte by byte on chunks and
// stops early. A flag puts a long run of one byte in front of the file, to
// reach the scanner's limit on the item.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text/console_error.hpp"
#include "console/text/number_text.hpp"
#include "require.hpp"
#include "store/score_line.hpp"

namespace {

using tavrin::fuzz::Require;
using tavrin::store::FirstItemScanner;

struct Reading {
  std::optional<float> value;
  std::size_t looked_at = 0;  // bytes from the start that decide the reading
  std::size_t item_length = 0;
};

// The first item of a file by the read rules, and its value as the game holds
// it: 0 for anything beyond a float.
Reading ReadFirstItem(std::string_view file) {
  Reading reading;
  const std::size_t end = std::min(file.find('\x1a'), file.size());
  reading.looked_at = std::min(end + 1, file.size());
  std::size_t at = file.find_first_not_of(' ');
  if (at >= end) return reading;

  std::string item;
  bool after_line_feed = false;
  for (; at < end; ++at) {
    const char c = file[at];
    if (c == '\r' && after_line_feed) {
      after_line_feed = false;
      continue;
    }
    after_line_feed = c == '\n';
    if (c == ' ' || c == ',' || c == '\r') {
      reading.looked_at = at + 1;
      break;
    }
    if (c != '\0') item += c;
  }
  reading.item_length = item.size();
  double value = 0.0;
  try {
    value = tavrin::console::ParseNumber(item);
  } catch (const tavrin::console::ConsoleError&) {
    value = 0.0;
  }
  reading.value = std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())
                      ? 0.0f
                      : static_cast<float>(value);
  return reading;
}

// Feeds the chunks in order, also after the scanner has said it needs no
// more, which must then change nothing.
std::optional<float> Scan(const std::vector<std::string_view>& chunks) {
  FirstItemScanner scanner;
  std::optional<std::optional<float>> settled;
  for (const std::string_view chunk : chunks) {
    const bool more = scanner.Feed(chunk);
    Require(more == scanner.NeedsMore(), "Feed tells whether more is needed");
    if (settled) {
      Require(!more && scanner.Value() == *settled, "bytes after the end change nothing");
    } else if (!more) {
      settled = scanner.Value();
    }
  }
  return scanner.Value();
}

std::vector<std::string_view> Chunks(std::string_view file, std::vector<std::size_t> cuts) {
  for (std::size_t& cut : cuts) cut %= file.size() + 1;
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::string_view> chunks;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    chunks.push_back(file.substr(from, cut - from));
    from = cut;
  }
  chunks.push_back(file.substr(from));
  return chunks;
}

// The written line reads back as its value, within NumberText's seven digits.
void CheckWrittenLine(float value) {
  if (!std::isfinite(value)) return;
  const std::string line = tavrin::store::ScoreLine(value);
  const std::optional<float> back = Scan({line});
  Require(back.has_value(), "a written line always holds an item");
  if (std::fabs(value) < 1e7f && std::trunc(value) == value) {
    Require(*back == value, "a whole score reads back exactly");
  }
  const float tolerance = 1e-6f * std::fabs(value) + std::numeric_limits<float>::denorm_min();
  Require(std::fabs(*back - value) <= tolerance, "a written score reads back within its digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool long_run = input.ConsumeBool();
  std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::size_t& cut : cuts) cut = input.ConsumeIntegral<std::uint16_t>();
  std::string file;
  if (long_run) {
    const auto filler = static_cast<char>(input.ConsumeIntegral<std::uint8_t>());
    file.assign(FirstItemScanner::kItemLimit - 8 + input.ConsumeIntegralInRange<std::size_t>(0, 16),
                filler);
  }
  const std::string rest = input.ConsumeRemainingBytesAsString();
  file += rest;

  if (rest.size() >= sizeof(float)) {
    float value = 0.0f;
    std::memcpy(&value, rest.data(), sizeof value);
    CheckWrittenLine(value);
  }

  const std::optional<float> whole = Scan({file});
  Require(Scan(Chunks(file, cuts)) == whole, "the chunks change nothing");
  const Reading expected = ReadFirstItem(file);
  if (expected.looked_at <= FirstItemScanner::kInputLimit &&
      expected.item_length < FirstItemScanner::kItemLimit) {
    Require(whole == expected.value, "the scanner follows the read rules");
  } else {
    // Past a limit the scanner may give up with 0 where the rules read on.
    Require(whole == expected.value || whole == 0.0f, "past a limit the value is 0");
  }
  return 0;
}
