#pragma once

#include <string_view>

namespace tavrin::platform {

// Writes all of `bytes` to `fd`, continuing after partial writes, interrupted
// calls and a descriptor left non-blocking by someone else. Returns 0, or the
// errno of the failure that stopped it.
int WriteAll(int fd, std::string_view bytes);

}  // namespace tavrin::platform
