#include "console/keys/key_sequences.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "console/keys/pc_keys.hpp"
#include "console/keys/scan_codes.hpp"

namespace tavrin::console::sequences {
namespace {

// The numeric parameters of a control sequence. An empty parameter, or 0, is
// the default; values saturate so that no digit string can overflow.
struct Parameters {
  static constexpr std::size_t kMax = 3;
  std::array<int, kMax> values{};
  std::size_t count = 0;

  int Or(std::size_t index, int fallback) const {
    return index < count && values[index] != 0 ? values[index] : fallback;
  }
  // xterm's second parameter: 1 + the Shift/Alt/Ctrl bits.
  int Modifier() const { return count < 2 ? 1 : Or(1, 1); }
  bool Unmodified() const { return Modifier() == 1; }
};

Unit ModifiedScanUnit(std::size_t length, unsigned char scan, int parameter) {
  const std::optional<unsigned char> found = ModifiedScan(scan, parameter);
  return found ? Scan(length, *found) : Nothing(length);
}

std::optional<Parameters> ParseParameters(Bytes text) {
  constexpr int kCeiling = 9999;
  Parameters parameters;
  if (text.empty()) return parameters;
  parameters.count = 1;
  for (const unsigned char byte : text) {
    if (byte == ';') {
      if (parameters.count == Parameters::kMax) return std::nullopt;
      ++parameters.count;
    } else if (byte >= '0' && byte <= '9') {
      int& value = parameters.values[parameters.count - 1];
      value = std::min(kCeiling, value * 10 + (byte - '0'));
    } else {
      return std::nullopt;  // sub-parameters or a late private marker: no key of ours
    }
  }
  return parameters;
}

Unit InterpretCsi(Bytes parameter_text, unsigned char final_byte, std::size_t length,
                  bool expecting_report) {
  if (!parameter_text.empty() && IsPrivateMarker(parameter_text.front())) return Nothing(length);
  const std::optional<Parameters> parameters = ParseParameters(parameter_text);
  if (!parameters) return Nothing(length);

  if (final_byte == 'R' && expecting_report && parameters->count <= 2) {
    return {Unit::Kind::kCursorReport, length, {}, {parameters->Or(0, 1), parameters->Or(1, 1)}};
  }
  if (final_byte == '~') {
    const std::optional<unsigned char> found = TildeScan(parameters->Or(0, 0));
    return found ? ModifiedScanUnit(length, *found, parameters->Modifier()) : Nothing(length);
  }
  // Shift+Tab carries Shift in itself, so a Shift modifier on it changes nothing.
  if (final_byte == 'Z') {
    return parameters->count <= 2 && parameters->Or(0, 1) == 1 && parameters->Or(1, 1) <= 2
               ? Scan(length, scan::kShiftTab)
               : Nothing(length);
  }
  // xterm puts a 1 before the modifier of a letter key: CSI 1;5A is Ctrl+Up.
  const std::optional<unsigned char> found = LetterScan(final_byte);
  if (!found || parameters->Or(0, 1) != 1) return Nothing(length);
  // CSI 1;2R, Shift+F3, cannot be told from a cursor report that came late.
  if (final_byte == 'R' && !parameters->Unmodified()) return Nothing(length);
  return ModifiedScanUnit(length, *found, parameters->Modifier());
}

}  // namespace

Unit ParseCsi(Bytes bytes, std::size_t start, bool expecting_report) {
  if (bytes.size() == start) return NeedMore();
  // The Linux console's F1 to F5: CSI [ A to CSI [ E.
  if (bytes[start] == '[') {
    if (bytes.size() == start + 1) return NeedMore();
    const unsigned char final_byte = bytes[start + 1];
    if (final_byte >= 'A' && final_byte <= 'E') {
      return Scan(start + 2, static_cast<unsigned char>(scan::kF1 + (final_byte - 'A')));
    }
    return IsFinal(final_byte) ? Nothing(start + 2) : Nothing(start + 1);
  }
  // An X10 mouse report: CSI M and three bytes of any value.
  if (bytes[start] == 'M') {
    constexpr std::size_t kMouseBytes = 3;
    return bytes.size() < start + 1 + kMouseBytes ? NeedMore() : Nothing(start + 1 + kMouseBytes);
  }

  std::size_t at = start;
  while (at < bytes.size() && IsParameter(bytes[at])) ++at;
  const Bytes parameter_text = bytes.subspan(start, at - start);
  // rxvt ends its Shift-modified keys with '$' (CSI 2$ is Shift+Ins), where the
  // standard would have an intermediate byte; replies that really use '$' as
  // one start with a private marker.
  const bool marked = !parameter_text.empty() && IsPrivateMarker(parameter_text.front());
  if (at < bytes.size() && bytes[at] == '$' && !marked) return Nothing(at + 1);
  const std::size_t intermediates_start = at;
  while (at < bytes.size() && IsIntermediate(bytes[at])) ++at;
  if (at == bytes.size()) return NeedMore();
  // Any other byte breaks the sequence off; it is read afresh on its own.
  if (!IsFinal(bytes[at])) return Nothing(at);
  if (at != intermediates_start) return Nothing(at + 1);
  return InterpretCsi(parameter_text, bytes[at], at + 1, expecting_report);
}

Unit ParseSs3(Bytes bytes, std::size_t start, bool escape_o) {
  std::size_t at = start;
  while (at < bytes.size() && IsParameter(bytes[at])) ++at;
  if (at == bytes.size()) return NeedMore();
  if (!IsFinal(bytes[at])) {
    return escape_o && at == start ? Scan(start, scan::kAltO) : Nothing(at);
  }
  const std::optional<Key> key = Ss3Key(bytes[at]);
  if (at == start) return key ? KeyOf(at + 1, *key) : Nothing(at + 1);
  // A parameter on SS3 is an old xterm modifier (ESC O 2 P is Shift+F1); only
  // keys without a character take one.
  const std::optional<Parameters> modifier = ParseParameters(bytes.subspan(start, at - start));
  if (!key || key->code != 0 || !modifier || modifier->count != 1) return Nothing(at + 1);
  return ModifiedScanUnit(at + 1, key->scan, modifier->Or(0, 1));
}

}  // namespace tavrin::console::sequences
