/*
 * Turns the arguments into a CommandLine value and, for one that does not play, prints it.
 * ReadCommandLine does no input or output: it only fills in texts and an exit status, which
 * PrintAnswer later writes out and returns. The two meet only in the CommandLine value, so a
 * caller looks at its play flag first and calls PrintAnswer when that is false.
 */
#include "game/command_line.hpp"

#include <cstdio>

namespace tavrin::game {
namespace {

constexpr std::string_view kVersion = "tavrin 2.20\n";
// Has no line end, unlike the two texts around it, because both the help and the usage error put
// more text after it.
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

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments,
                            std::string_view more_help) {
  // The default member values already mean a normal game: play, reset offered, status 0.
  if (arguments.empty()) return {};
  if (arguments.size() == 1 && arguments[0] == "--no-reset") {
    return {true, screens::ResetOffer::kWithheld, {}, {}, 0};
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    return {false, screens::ResetOffer::kOffered, std::string(kVersion), {}, 0};
  }
  if (arguments.size() == 1 && arguments[0] == "--help") {
    return {false,
            screens::ResetOffer::kOffered,
            std::string(kHelp) + std::string(kUsage) + "; more in " + std::string(more_help) + "\n",
            {},
            0};
  }
  // The count decides the wording: "--foo" alone is named in the message, while "--help --version"
  // is refused for being two, though each is known by itself.
  const std::string what = arguments.size() == 1
                               ? "unknown argument '" + std::string(arguments[0]) + "'"
                               : "only one argument is taken";
  return {false,
          screens::ResetOffer::kOffered,
          {},
          "tavrin: " + what + "; " + std::string(kUsage) + "\n",
          kUsageStatus};
}

int PrintAnswer(const CommandLine& command) {
  std::fputs(command.error.c_str(), stderr);
  // Standard output may be buffered, so a failed write can show only at the flush below. It
  // changes just a status of 0; a usage error keeps its 2.
  std::fputs(command.output.c_str(), stdout);
  // A help text that could not be written is a failure too.
  if (std::fflush(stdout) != 0 && command.exit_status == 0) return 1;
  return command.exit_status;
}

}  // namespace tavrin::game
