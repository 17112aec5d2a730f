#include "console/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "console/cp437.hpp"
#include "console/pc_keys.hpp"
#include "console/scan_codes.hpp"
#include "console/utf8_decoding.hpp"

namespace tavrin::console {
namespace {

using Bytes = std::span<const unsigned char>;

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kBel = 7;
constexpr char32_t kCsi8Bit = 0x9B;  // CSI and SS3 as single C1 controls
constexpr char32_t kSs38Bit = 0x8F;
constexpr char32_t kSt8Bit = 0x9C;  // the string terminator, ESC \\ as a C1 control
constexpr char32_t kOsc8Bit = 0x9D;
// ESC and a byte of 0x40 to 0x5F is the 7-bit form of the C1 control this far above it.
constexpr unsigned char kC1Offset = 0x40;
constexpr unsigned char kC1Lead = 0xC2;  // the UTF-8 lead byte of every C1 control

// What the bytes at the front of the held ones amount to.
struct Unit {
  enum class Kind {
    kNeedMore,      // they may still become something longer
    kKey,           // `length` bytes make `key`
    kNothing,       // `length` bytes are passed over without a key
    kCursorReport,  // `length` bytes are the awaited cursor position report
    kOscStart,      // `length` bytes open an OSC string, which BEL ends as well as ST
    kStringStart,   // `length` bytes open a DCS, SOS, PM or APC string, which ST ends
  };
  Kind kind = Kind::kNeedMore;
  std::size_t length = 0;
  Key key{};
  Position report{};
};

Unit NeedMore() {
  return {};
}
Unit KeyOf(std::size_t length, Key key) {
  return {Unit::Kind::kKey, length, key, {}};
}
Unit Nothing(std::size_t length) {
  return {Unit::Kind::kNothing, length, {}, {}};
}
Unit Character(std::size_t length, unsigned char code) {
  return KeyOf(length, {code, 0});
}
Unit Scan(std::size_t length, unsigned char scan) {
  return KeyOf(length, {0, scan});
}

// The C1 controls that open a string: DCS, SOS, OSC, PM and APC.
bool OpensString(char32_t c1) {
  return c1 == 0x90 || c1 == 0x98 || c1 == kOsc8Bit || c1 == 0x9E || c1 == 0x9F;
}
Unit StringStart(std::size_t length, char32_t c1) {
  return {c1 == kOsc8Bit ? Unit::Kind::kOscStart : Unit::Kind::kStringStart, length, {}, {}};
}
bool OpensStringAfterEsc(unsigned char byte) {
  return OpensString(static_cast<char32_t>(byte) + kC1Offset);
}
// A C1 control after ESC starts a sequence of its own, which makes the ESC a key.
bool StartsSequence(char32_t c1) {
  return c1 == kCsi8Bit || c1 == kSs38Bit || OpensString(c1);
}

bool IsParameter(unsigned char byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
bool IsIntermediate(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
bool IsFinal(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool IsPrivateMarker(unsigned char byte) {
  return byte >= '<' && byte <= '?';
}

// The scan codes of Alt with a letter follow the rows of the PC keyboard.
std::optional<unsigned char> AltScan(unsigned char byte) {
  constexpr std::string_view kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr unsigned char kRowStarts[] = {16, 30, 44};
  if (byte >= '1' && byte <= '9') return static_cast<unsigned char>(scan::kAlt1 + (byte - '1'));
  if (byte == '0') return scan::kAlt0;
  if (byte == '-') return scan::kAltMinus;
  if (byte == '=') return scan::kAltEquals;
  if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
  for (std::size_t row = 0; row < std::size(kLetterRows); ++row) {
    const std::size_t at = kLetterRows[row].find(static_cast<char>(byte));
    if (at != std::string_view::npos) return static_cast<unsigned char>(kRowStarts[row] + at);
  }
  return std::nullopt;
}

// A byte below 128 on its own.
Key PlainKey(unsigned char byte) {
  if (byte == 0) return {0, scan::kCtrl2};
  if (byte == kDelete) return {kBackspace, 0};
  return {byte, 0};
}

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

// Meta and the other higher bits have no counterpart on a PC keyboard.
std::optional<PcModifiers> DecodeModifier(int parameter) {
  constexpr int kShiftBit = 1;
  constexpr int kAltBit = 2;
  constexpr int kCtrlBit = 4;
  const int bits = parameter - 1;
  if (bits < 0 || bits > (kShiftBit | kAltBit | kCtrlBit)) return std::nullopt;
  return PcModifiers{(bits & kShiftBit) != 0, (bits & kAltBit) != 0, (bits & kCtrlBit) != 0};
}

// A key without a character, under xterm's modifier parameter.
std::optional<unsigned char> ModifiedScan(unsigned char scan, int parameter) {
  const std::optional<PcModifiers> modifiers = DecodeModifier(parameter);
  if (!modifiers) return std::nullopt;
  return PcScanWithModifiers(scan, *modifiers);
}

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

// CSI n ~, the VT220 editing and function keys. 1 and 4 are Find and Select,
// which the Linux console and screen send for Home and End; 7 and 8 are rxvt's.
std::optional<unsigned char> TildeScan(int number) {
  switch (number) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kIns;
    case 3:
      return scan::kDel;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPgUp;
    case 6:
      return scan::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<unsigned char>(scan::kF1 + (number - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<unsigned char>(scan::kF1 + 5 + (number - 17));
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return std::nullopt;  // F13 and up (Shift+F-keys on some terminals), paste markers, ...
  }
}

// The final letters that CSI and SS3 share.
std::optional<unsigned char> LetterScan(unsigned char final_byte) {
  switch (final_byte) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'E':
    case 'G':  // the Linux console's keypad 5
      return scan::kKeypad5;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<unsigned char>(scan::kF1 + (final_byte - 'P'));
    default:
      return std::nullopt;
  }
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

// A control sequence whose introducer takes the first `start` bytes.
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

// SS3 and a final byte: the application-mode cursor keys, F1 to F4 and keypad.
std::optional<Key> Ss3Key(unsigned char final_byte) {
  if (const std::optional<unsigned char> found = LetterScan(final_byte)) return Key{0, *found};
  if (final_byte >= 'p' && final_byte <= 'y') {
    return Key{static_cast<unsigned char>('0' + (final_byte - 'p')), 0};
  }
  switch (final_byte) {
    case 'M':
      return Key{kEnter, 0};
    case 'I':
      return Key{'\t', 0};
    case 'X':
      return Key{'=', 0};
    case 'j':
      return Key{'*', 0};
    case 'k':
      return Key{'+', 0};
    case 'l':
      return Key{',', 0};
    case 'm':
      return Key{'-', 0};
    case 'n':
      return Key{'.', 0};
    case 'o':
      return Key{'/', 0};
    default:
      return std::nullopt;
  }
}

// `escape_o` tells that the introducer was ESC O, which is also what Alt+O sends.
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

// A character of 128 or above; `code_point` takes `length` bytes.
Unit ParseCharacter(Bytes bytes, std::size_t length, char32_t code_point, bool expecting_report) {
  if (code_point == kCsi8Bit) return ParseCsi(bytes, length, expecting_report);
  if (code_point == kSs38Bit) return ParseSs3(bytes, length, false);
  if (OpensString(code_point)) return StringStart(length, code_point);
  // The end of a string whose start was lost, or cut off by the time-out.
  if (code_point == kSt8Bit) return Nothing(length);
  return Character(length, UnicodeToCp437(code_point).value_or(0));
}

// ESC followed by something other than [ or O: Alt with a key.
Unit ParseAlt(Bytes bytes, bool utf8) {
  const unsigned char second = bytes[1];
  if (second == kEsc) return Character(1, kEsc);
  if (second < 0x80) {
    const std::optional<unsigned char> found = AltScan(second);
    return found ? Scan(2, *found) : Nothing(2);
  }
  // Alt with a character beyond ASCII means nothing on a PC; only a C1
  // introducer, which starts a sequence of its own, makes the ESC a key.
  if (!utf8) return StartsSequence(second) ? Character(1, kEsc) : Nothing(2);
  const Utf8Prefix character = DecodeUtf8Prefix(bytes.subspan(1));
  switch (character.status) {
    case Utf8Prefix::Status::kIncomplete:
      return NeedMore();
    case Utf8Prefix::Status::kInvalid:
      return Nothing(1 + character.length);
    case Utf8Prefix::Status::kComplete:
      break;
  }
  if (StartsSequence(character.code_point)) return Character(1, kEsc);
  return Nothing(1 + character.length);
}

// What the held bytes, `bytes`, begin with.
Unit ParseUnit(Bytes bytes, bool utf8, bool expecting_report) {
  const unsigned char first = bytes.front();
  if (first == kEsc) {
    if (bytes.size() == 1) return NeedMore();
    if (bytes[1] == '[') return ParseCsi(bytes, 2, expecting_report);
    if (bytes[1] == 'O') return ParseSs3(bytes, 2, true);
    // ESC P and ESC X are also Alt+Shift+P and Alt+Shift+X: the string starts
    // with the byte after them, and only the time-out makes them keys.
    if (OpensStringAfterEsc(bytes[1])) {
      return bytes.size() == 2 ? NeedMore()
                               : StringStart(2, static_cast<char32_t>(bytes[1]) + kC1Offset);
    }
    return ParseAlt(bytes, utf8);
  }
  if (first < 0x80) return KeyOf(1, PlainKey(first));
  if (!utf8) return ParseCharacter(bytes, 1, first, expecting_report);  // ISO 8859-1

  // Each ill-formed run of bytes gives one key of code 0, as a decoder would
  // put one U+FFFD in its place.
  const Utf8Prefix character = DecodeUtf8Prefix(bytes);
  switch (character.status) {
    case Utf8Prefix::Status::kIncomplete:
      return NeedMore();
    case Utf8Prefix::Status::kInvalid:
      return Character(character.length, 0);
    case Utf8Prefix::Status::kComplete:
      break;
  }
  return ParseCharacter(bytes, character.length, character.code_point, expecting_report);
}

// What held bytes that never got their continuation amount to.
std::optional<Key> SettleUnfinished(Bytes bytes, bool utf8) {
  if (bytes.size() == 1 && bytes[0] == kEsc) return Key{kEsc, 0};
  // Alt+Shift+O sends ESC O, which only the wait tells from the start of SS3,
  // and so it is with ESC P and ESC X, which open strings.
  if (bytes.size() == 2 && bytes[0] == kEsc && (bytes[1] == 'O' || OpensStringAfterEsc(bytes[1]))) {
    const std::optional<unsigned char> alt = AltScan(bytes[1]);
    return alt ? std::optional<Key>(Key{0, *alt}) : std::nullopt;
  }
  // A character cut short is a character all the same.
  if (utf8 && bytes[0] >= 0x80 &&
      DecodeUtf8Prefix(bytes).status == Utf8Prefix::Status::kIncomplete) {
    return Key{0, scan::kNone};
  }
  return std::nullopt;  // the start of a sequence: its bytes are no keys
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {}

void KeyDecoder::Feed(std::span<const unsigned char> bytes, std::deque<Key>& out) {
  for (const unsigned char byte : bytes) Take(byte, out);
}

bool KeyDecoder::Pending() const {
  return held_size_ > 0 || skipping_ || string_ != InString::kNo;
}

// A string cut off by the time-out ends there: what follows is typed.
void KeyDecoder::Expire(std::deque<Key>& out) {
  skipping_ = false;
  string_ = InString::kNo;
  if (held_size_ == 0) return;
  if (const std::optional<Key> key = SettleUnfinished(Bytes(held_.data(), held_size_), utf8_)) {
    out.push_back(*key);
  }
  held_size_ = 0;
}

void KeyDecoder::ExpectCursorReport() {
  expecting_report_ = true;
  report_.reset();
}

void KeyDecoder::StopExpectingCursorReport() {
  expecting_report_ = false;
}

std::optional<Position> KeyDecoder::TakeCursorReport() {
  return std::exchange(report_, {});
}

// Bytes go through one at a time, so how the input is split into Feed calls
// can never change the keys that come out.
void KeyDecoder::Take(unsigned char byte, std::deque<Key>& out) {
  if (string_ != InString::kNo) {
    PassOverString(byte, out);
    return;
  }
  if (skipping_ && SkipsOver(byte)) return;
  if (held_size_ == held_.size()) {
    // Only a control sequence still collecting parameters gets this long.
    held_size_ = 0;
    skipping_ = true;
    if (SkipsOver(byte)) return;
  }
  held_[held_size_++] = byte;
  Settle(out);
}

bool KeyDecoder::SkipsOver(unsigned char byte) {
  if (IsParameter(byte) || IsIntermediate(byte)) return true;
  skipping_ = false;
  return IsFinal(byte);
}

void KeyDecoder::PassOverString(unsigned char byte, std::deque<Key>& out) {
  if (std::exchange(string_escape_, false)) {
    string_ = InString::kNo;
    if (byte == '\\') return;
    // Any other sequence ends the string, as on a terminal, and is read afresh.
    Take(kEsc, out);
    Take(byte, out);
    return;
  }
  const bool after_c1_lead = std::exchange(string_c1_lead_, false);
  if (byte == kEsc) {
    string_escape_ = true;
  } else if ((byte == kBel && string_ == InString::kOsc) ||
             (byte == kSt8Bit && (!utf8_ || after_c1_lead))) {
    string_ = InString::kNo;
  } else {
    // In UTF-8 a byte 0x9C is also within many a character; only after C2 is it ST.
    string_c1_lead_ = utf8_ && byte == kC1Lead;
    if (++string_length_ >= kMaxStringLength) string_ = InString::kNo;
  }
}

void KeyDecoder::Settle(std::deque<Key>& out) {
  while (held_size_ > 0) {
    const Unit unit = ParseUnit(Bytes(held_.data(), held_size_), utf8_, expecting_report_);
    switch (unit.kind) {
      case Unit::Kind::kNeedMore:
        return;
      case Unit::Kind::kKey:
        out.push_back(unit.key);
        break;
      case Unit::Kind::kNothing:
        break;
      case Unit::Kind::kCursorReport:
        report_ = unit.report;
        expecting_report_ = false;
        break;
      case Unit::Kind::kOscStart:
      case Unit::Kind::kStringStart:
        StartString(unit.length, unit.kind == Unit::Kind::kOscStart, out);
        return;
    }
    Drop(unit.length);
  }
}

void KeyDecoder::StartString(std::size_t introducer_length, bool osc, std::deque<Key>& out) {
  Drop(introducer_length);
  string_ = osc ? InString::kOsc : InString::kOther;
  string_length_ = 0;
  string_escape_ = false;
  string_c1_lead_ = false;
  // The byte that followed the introducer is the string's first.
  const std::array<unsigned char, kMaxSequenceLength> rest = held_;
  const std::size_t rest_size = std::exchange(held_size_, 0);
  for (std::size_t i = 0; i < rest_size; ++i) Take(rest[i], out);
}

void KeyDecoder::Drop(std::size_t count) {
  std::copy(held_.begin() + static_cast<std::ptrdiff_t>(count),
            held_.begin() + static_cast<std::ptrdiff_t>(held_size_), held_.begin());
  held_size_ -= count;
}

}  // namespace tavrin::console
