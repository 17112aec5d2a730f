/*
 * Turns the program's arguments into a CommandLine and prints the answer for one that does not
 * play. ReadCommandLine first handles a lone --version or --help, then walks the arguments,
 * setting a flag for each host option and returning through Misuse at the first one it cannot
 * take. That argument goes through Escaped before the error quotes it. Reading prints nothing
 * itself: PrintAnswer later writes the stored strings and gives the exit status.
 */
#include "game/command_line.hpp"

#include <algorithm>
#include <cstdio>
#include <span>

#include "console/text/utf8_decoding.hpp"
#include "tavrin/version.hpp"

namespace tavrin::game {
namespace {

constexpr std::string_view kUsage =
    "usage: tavrin [--no-reset] [--require-terminal] [--log-scores] | --help | --version";
constexpr int kUsageStatus = 2;  // as the shell's own builtins report a misuse

constexpr std::string_view kHelp =
    "tavrin: a number-guessing game for a text terminal of 80 x 25 or larger.\n"
    "Ten rounds: choose a level from 1 to 10, then find the secret number from\n"
    "1 to 50 times the level in a few tries.\n"
    "Keys: 0-9 and Backspace type a number, Enter takes it, Q at a guess ends\n"
    "the game, Y and N answer the questions, R on the title screen resets the\n"
    "high score; every other key is ignored.\n"
    "The high score is kept in HISCORE.DAT in the working directory.\n"
    "For a host: --no-reset offers no reset on the title screen, --require-terminal\n"
    "plays only on a terminal, --log-scores logs each high score set or reset.\n"
    "usage: tavrin [host options] | --help | --version";

// A usage error that says `what` is wrong.
CommandLine Misuse(const std::string& what) {
  // Starts from a fresh CommandLine, so options accepted before the faulty argument are dropped.
  CommandLine misuse;
  misuse.play = false;
  misuse.error = "tavrin: " + what + "; " + std::string(kUsage) + "\n";
  misuse.exit_status = kUsageStatus;
  return misuse;
}

// The upper range is DEL and the C1 controls, some of which terminals obey: U+009B can open a
// control sequence just as ESC [ does.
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
    // The loop moves on by this length alone, so it must be at least 1 to end.
    const std::size_t length = std::max<std::size_t>(prefix.length, 1);
    if (prefix.status == console::Utf8Prefix::Status::kComplete && prefix.code_point == '\\') {
      shown += "\\\\";
    } else if (prefix.status == console::Utf8Prefix::Status::kComplete &&
               !IsControl(prefix.code_point)) {
      shown.append(argument.substr(at, length));
    } else {
      // Escapes go byte by byte, not by code point: U+0085, encoded as C2 85, is shown as
      // \302\205.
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
  CommandLine command;
  if (arguments.size() == 1 && arguments[0] == "--version") {
    command.play = false;
    command.output = "tavrin " + std::string(kVersion) + "\n";
    return command;
  }
  if (arguments.size() == 1 && arguments[0] == "--help") {
    command.play = false;
    command.output = std::string(kHelp) + "; more in " + std::string(more_help) + "\n";
    return command;
  }
  bool no_reset = false;
  for (const std::string_view argument : arguments) {
    // The flag an option sets also records that it was given, so a second --log-scores finds it
    // true and falls through to the error below.
    bool* option = argument == "--no-reset"           ? &no_reset
                   : argument == "--require-terminal" ? &command.require_terminal
                   : argument == "--log-scores"       ? &command.log_scores
                                                      : nullptr;
    if (option != nullptr && !*option) {
      *option = true;
      continue;
    }
    const std::string quoted = "'" + Escaped(argument) + "'";
    if (option != nullptr) return Misuse(quoted + " is given twice");
    // Reached only when there are other arguments too, as either one alone has returned above.
    if (argument == "--help" || argument == "--version") return Misuse(quoted + " is taken alone");
    return Misuse("unknown argument " + quoted);
  }
  // Withholding is translated only here, since the loop needs a plain bool to spot a repeat.
  if (no_reset) command.reset_offer = screens::ResetOffer::kWithheld;
  return command;
}

// A status that is already nonzero outranks a failed flush, so a misuse still exits with 2.
int PrintAnswer(const CommandLine& command) {
  std::fputs(command.error.c_str(), stderr);
  std::fputs(command.output.c_str(), stdout);
  // A help text that could not be written is a failure too.
  if (std::fflush(stdout) != 0 && command.exit_status == 0) return 1;
  return command.exit_status;
}

}  // namespace tavrin::game
