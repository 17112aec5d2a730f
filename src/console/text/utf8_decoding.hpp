#pragma once

#include <cstddef>
#include <span>

namespace tavrin::console {

struct Utf8Prefix {
  enum class Status {
    kComplete,    // the first `length` bytes encode `code_point`
    kIncomplete,  // all `length` bytes so far are the start of one character
    kInvalid,     // the first `length` bytes cannot start a character; the bytes
                  // after them are untouched, so each ill-formed run counts once
  };
  Status status = Status::kInvalid;
  std::size_t length = 0;
  char32_t code_point = 0;
};

// Decodes the character at the start of `bytes`, which must not be empty.
// Overlong forms, surrogates and code points above U+10FFFF are invalid.
Utf8Prefix DecodeUtf8Prefix(std::span<const unsigned char> bytes);

}  // namespace tavrin::console
