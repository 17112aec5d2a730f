#pragma once

#include <cstddef>
#include <span>

#include "console/keys/key.hpp"
#include "console/text/position.hpp"

// The control sequences a terminal sends for keys, and the units the key
// decoder cuts its bytes into: a key, bytes passed over, a cursor report, the
// start of a string.
namespace tavrin::console::sequences {

using Bytes = std::span<const unsigned char>;

inline constexpr unsigned char kEsc = 0x1B;
inline constexpr unsigned char kBel = 7;
inline constexpr char32_t kCsi8Bit = 0x9B;  // CSI and SS3 as single C1 controls
inline constexpr char32_t kSs38Bit = 0x8F;
inline constexpr char32_t kSt8Bit = 0x9C;  // the string terminator, ESC \\ as a C1 control
inline constexpr char32_t kOsc8Bit = 0x9D;
// ESC and a byte of 0x40 to 0x5F is the 7-bit form of the C1 control this far above it.
inline constexpr unsigned char kC1Offset = 0x40;
inline constexpr unsigned char kC1Lead = 0xC2;  // the UTF-8 lead byte of every C1 control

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

inline Unit NeedMore() {
  return {};
}
inline Unit KeyOf(std::size_t length, Key key) {
  return {Unit::Kind::kKey, length, key, {}};
}
inline Unit Nothing(std::size_t length) {
  return {Unit::Kind::kNothing, length, {}, {}};
}
inline Unit Character(std::size_t length, unsigned char code) {
  return KeyOf(length, {code, 0});
}
inline Unit Scan(std::size_t length, unsigned char scan) {
  return KeyOf(length, {0, scan});
}

// The C1 controls that open a string: DCS, SOS, OSC, PM and APC.
inline bool OpensString(char32_t c1) {
  return c1 == 0x90 || c1 == 0x98 || c1 == kOsc8Bit || c1 == 0x9E || c1 == 0x9F;
}
inline Unit StringStart(std::size_t length, char32_t c1) {
  return {c1 == kOsc8Bit ? Unit::Kind::kOscStart : Unit::Kind::kStringStart, length, {}, {}};
}
inline bool OpensStringAfterEsc(unsigned char byte) {
  return OpensString(static_cast<char32_t>(byte) + kC1Offset);
}
// A C1 control after ESC starts a sequence of its own, which makes the ESC a key.
inline bool StartsSequence(char32_t c1) {
  return c1 == kCsi8Bit || c1 == kSs38Bit || OpensString(c1);
}

inline bool IsParameter(unsigned char byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
inline bool IsIntermediate(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
inline bool IsFinal(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
inline bool IsPrivateMarker(unsigned char byte) {
  return byte >= '<' && byte <= '?';
}

// A control sequence whose introducer (ESC [ or CSI) takes the first `start`
// bytes; `expecting_report` takes CSI row;col R for the awaited cursor report.
Unit ParseCsi(Bytes bytes, std::size_t start, bool expecting_report);
// SS3 and what follows its introducer of `start` bytes; `escape_o` tells that
// the introducer was ESC O, which is also what Alt+O sends.
Unit ParseSs3(Bytes bytes, std::size_t start, bool escape_o);

}  // namespace tavrin::console::sequences
