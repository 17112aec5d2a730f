#include "console/keys/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "console/keys/key_sequences.hpp"
#include "console/keys/pc_keys.hpp"
#include "console/keys/scan_codes.hpp"
#include "console/text/cp437.hpp"
#include "console/text/utf8_decoding.hpp"

// Cuts the bytes into the units of key_sequences: characters (UTF-8 or ISO
// 8859-1), ESC with a key as Alt, the control sequences, and strings passed
// over whole.
namespace tavrin::console {
namespace {

using namespace sequences;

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
