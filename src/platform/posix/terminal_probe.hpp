#pragma once

#include <optional>

#include "console/session/terminal_size.hpp"

namespace tavrin::platform {

// The size of the terminal on `fd`, when it reports one (a pseudo-terminal
// nobody has sized reports 0 x 0, which counts as no report).
std::optional<console::TerminalSize> QueryWindowSize(int fd);

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) encodes characters in
// UTF-8. The program's own locale is left as it was.
bool LocaleUsesUtf8();

}  // namespace tavrin::platform
