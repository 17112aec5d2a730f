/*
 * Decodes one UTF-8 character from the front of a byte run: the lead byte sets how many
 * continuation bytes must follow, and a loop then checks each and folds in its six bits.
 */
#include "console/text/utf8_decoding.hpp"

namespace tavrin::console {

Utf8Prefix DecodeUtf8Prefix(std::span<const unsigned char> bytes) {
  using Status = Utf8Prefix::Status;
  const unsigned char lead = bytes.front();
  if (lead < 0x80) return {Status::kComplete, 1, lead};

  std::size_t continuations = 0;
  char32_t code_point = 0;
  // The range of the first continuation byte rules out overlong forms,
  // surrogates and values past U+10FFFF before any of them is assembled.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    code_point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    code_point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Status::kInvalid, 1, 0};
  }

  for (std::size_t i = 1; i <= continuations; ++i) {
    // Tested before the read below, which would otherwise pass the end: E2 82 alone gives
    // kIncomplete with length 2.
    if (i == bytes.size()) return {Status::kIncomplete, i, 0};
    const unsigned char byte = bytes[i];
    // Length i leaves out the offending byte, which may start the next character: E2 41 is invalid
    // with length 1.
    if (byte < low || byte > high) return {Status::kInvalid, i, 0};
    code_point = (code_point << 6) | (byte & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {Status::kComplete, continuations + 1, code_point};
}

}  // namespace tavrin::console
