#pragma once

#include "console/keys/key_decoder.hpp"
#include "console/text/text.hpp"

namespace tavrin::console {

// Which operation takes the key: ReadKey gives every key as one character,
// PollKey gives a key without a character as code 0 and its scan code.
enum class KeyReading { kRead, kPoll };

// The text a key is delivered as. A key with code 0 and no scan code (the
// NUL character itself, or a byte of redirected input) is one character for
// both; one with code 0 and scan::kReadsOnly is nothing to a poll.
Text KeyText(Key key, KeyReading reading);

}  // namespace tavrin::console
