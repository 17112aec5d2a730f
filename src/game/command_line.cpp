#include "game/command_line.hpp"

#include <algorithm>
#include <cstdio>
#include <span>

#include "console/text/utf8_decoding.hpp"
#include "tavrin/version.hpp"

namespace tavrin::game {
namespace {

constexpr std::string_view kUsage = "usage: tavrin [--no-reset | --help | --version]";
constexpr int kUsageStatus = 2;  // as the shell's own builtins report a misuse

constexpr std::string_view kHelp =
    "tavrin: a number-guessing game for a text terminal of 80 x 25 or larger.\n"
    "Ten rounds: choose a level from 1 to 10, then find the secret number from\n"
    "1 to 50 times the level in a few tries.\n"
    "Keys: 0-9 and Backspace type a number, Enter takes it, Q at a guess ends\n"
    "the game, Y and N answer the questions, R on the title screen resets the\n"
    "high score; every other key is ignored.\n"
    "The high score is kept in HISCORE.DAT in the working directory.\n"
    "--no-reset: the title screen offers no reset (for a host whose players\n"
    "share one high score).\n";

bool IsControl(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// An argument as the shell would quote it: control characters, C1 ones
// included, and bytes that are no UTF-8 as octal escapes (ESC as \033), a
// backslash doubled, so that nothing typed on the command line reaches the
// terminal as a command of its own.
std::string Escaped(std::string_view argument) {
  const std::span<const unsigned char> bytes(
      reinterpret_cast<const unsigned char*>(argument.data()), argument.size());
  std::string shown;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const console::Utf8Prefix prefix = console::DecodeUtf8Prefix(bytes.subspan(at));
    const std::size_t length = std::max<std::size_t>(prefix.length, 1);
    if (prefix.status == console::Utf8Prefix::Status::kComplete && prefix.code_point == '\\') {
      shown += "\\\\";
    } else if (prefix.status == console::Utf8Prefix::Status::kComplete &&
               !IsControl(prefix.code_point)) {
      shown.append(argument.substr(at, length));
    } else {
      for (std::size_t i = at; i < at + length; ++i) {
        const unsigned byte = bytes[i];
        shown += '\\';
        shown += static_cast<char>('0' + (byte >> 6));
        shown += static_cast<char>('0' + ((byte >> 3) & 7));
        shown += static_cast<char>('0' + (byte & 7));
      }
    }
    at += length;
  }
  return shown;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments,
                            std::string_view more_help) {
  if (arguments.empty()) return {};
  if (arguments.size() == 1 && arguments[0] == "--no-reset") {
    return {true, screens::ResetOffer::kWithheld, {}, {}, 0};
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    return {false, screens::ResetOffer::kOffered, "tavrin " + std::string(kVersion) + "\n", {}, 0};
  }
  if (arguments.size() == 1 && arguments[0] == "--help") {
    return {false,
            screens::ResetOffer::kOffered,
            std::string(kHelp) + std::string(kUsage) + "; more in " + std::string(more_help) + "\n",
            {},
            0};
  }
  const std::string what = arguments.size() == 1
                               ? "unknown argument '" + Escaped(arguments[0]) + "'"
                               : "only one argument is taken";
  return {false,
          screens::ResetOffer::kOffered,
          {},
          "tavrin: " + what + "; " + std::string(kUsage) + "\n",
          kUsageStatus};
}

int PrintAnswer(const CommandLine& command) {
  std::fputs(command.error.c_str(), stderr);
  std::fputs(command.output.c_str(), stdout);
  // A help text that could not be written is a failure too.
  if (std::fflush(stdout) != 0 && command.exit_status == 0) return 1;
  return command.exit_status;
}

}  // namespace tavrin::game
