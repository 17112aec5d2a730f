/*
 * Asks the system for the window's size and for the character encoding of the user's locale,
 * giving no size or false when there is no usable answer.
 */
#include "platform/posix/terminal_probe.hpp"

#include <langinfo.h>
#include <sys/ioctl.h>

#include <cctype>
#include <clocale>
#include <string>

namespace tavrin::platform {

std::optional<console::TerminalSize> QueryWindowSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return console::TerminalSize{size.ws_row, size.ws_col};
}

bool LocaleUsesUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, since a later setlocale call may overwrite the string it returned.
  const std::string saved = current != nullptr ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());

  // Spelled "UTF-8" by glibc, "utf8" or "UTF8" elsewhere.
  std::string letters;
  // Both "UTF-8" and "utf8" become "UTF8"; an empty codeset, left by a refused locale, gives
  // false.
  for (char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return letters == "UTF8";
}

}  // namespace tavrin::platform
