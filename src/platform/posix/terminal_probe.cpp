#include "platform/posix/terminal_probe.hpp"

#include <langinfo.h>
#include <sys/ioctl.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tavrin::platform {
namespace {

// Upper-case letters and digits only: glibc spells the codeset "UTF-8",
// others "utf8" or "UTF8".
std::string Squeezed(std::string_view name) {
  std::string letters;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return letters;
}

// The locale the environment names for the character type, as setlocale
// reads it: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view NamedLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::string LoadedCodeset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

}  // namespace

std::optional<console::TerminalSize> QueryWindowSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return console::TerminalSize{size.ws_row, size.ws_col};
}

bool LocaleUsesUtf8() {
  const std::string_view name = NamedLocale();
  // No locale named is the C locale, whose terminal is not taken for UTF-8.
  if (name.empty()) return false;
  // A name that says UTF-8 is taken at its word, as terminal programs take it:
  // a client may send one the server has not installed ("UTF-8" alone from a
  // Mac), and loading one that is installed would map its tables only to
  // learn what the name already says.
  if (Squeezed(name).find("UTF8") != std::string::npos) return true;
  return Squeezed(LoadedCodeset()) == "UTF8";
}

}  // namespace tavrin::platform
