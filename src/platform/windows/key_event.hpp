#pragma once

#include <optional>

#include "console/keys/key_decoder.hpp"
#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {

// What one key record of the console's input is to the game: a key press, or
// nothing for a release, a modifier on its own, a combination a PC keyboard
// has no code for, or the first half of a character beyond U+FFFF. A record's
// repeat count is the caller's to apply.
std::optional<console::Key> KeyOfEvent(const KEY_EVENT_RECORD& event);

}  // namespace tavrin::platform
