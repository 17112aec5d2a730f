/*
 * Checks how the program's arguments become a CommandLine: whether to play and with which options,
 * or else which text to print and which exit status to return. Host options may be combined in any
 * order, once each, while --help and --version stand alone. Anything else is a usage error that
 * quotes the offending argument with its control characters made visible.
 */
#include "game/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::game {
namespace {

// The second argument is how the manual page is called up; the help text has to repeat it, so the
// tests fix it here.
CommandLine Read(std::vector<std::string_view> arguments) {
  return ReadCommandLine(arguments, "man tavrin");
}

TEST(CommandLine, NoArgumentsPlay) {
  const CommandLine command = Read({});
  EXPECT_TRUE(command.play);
  EXPECT_EQ(command.output, "");
  EXPECT_EQ(command.error, "");
  EXPECT_EQ(command.exit_status, 0);
}

TEST(CommandLine, NoResetPlaysWithoutOfferingTheReset) {
  EXPECT_EQ(Read({}).reset_offer, screens::ResetOffer::kOffered);
  const CommandLine command = Read({"--no-reset"});
  EXPECT_TRUE(command.play);
  EXPECT_EQ(command.reset_offer, screens::ResetOffer::kWithheld);
  EXPECT_EQ(command.output, "");
  EXPECT_EQ(command.error, "");
  EXPECT_EQ(command.exit_status, 0);
}

TEST(CommandLine, HostOptionsGoTogetherInAnyOrder) {
  const struct {
    std::vector<std::string_view> arguments;
    screens::ResetOffer reset_offer;
    bool require_terminal;
    bool log_scores;
  } cases[] = {
      {{}, screens::ResetOffer::kOffered, false, false},
      {{"--require-terminal"}, screens::ResetOffer::kOffered, true, false},
      {{"--log-scores"}, screens::ResetOffer::kOffered, false, true},
      {{"--log-scores", "--no-reset"}, screens::ResetOffer::kWithheld, false, true},
      {{"--no-reset", "--require-terminal", "--log-scores"},
       screens::ResetOffer::kWithheld,
       true,
       true},
      {{"--log-scores", "--require-terminal"}, screens::ResetOffer::kOffered, true, true},
  };
  for (const auto& c : cases) {
    const CommandLine command = Read(c.arguments);
    SCOPED_TRACE(c.arguments.size());
    EXPECT_TRUE(command.play);
    EXPECT_EQ(command.reset_offer, c.reset_offer);
    EXPECT_EQ(command.require_terminal, c.require_terminal);
    EXPECT_EQ(command.log_scores, c.log_scores);
    // Joining both texts checks in one step that neither has anything in it.
    EXPECT_EQ(command.output + command.error, "");
    EXPECT_EQ(command.exit_status, 0);
  }
}

TEST(CommandLine, VersionIsOneLineOnStandardOutput) {
  const CommandLine command = Read({"--version"});
  EXPECT_FALSE(command.play);
  EXPECT_EQ(command.output, "tavrin 2.20\n");
  EXPECT_EQ(command.error, "");
  EXPECT_EQ(command.exit_status, 0);
}

TEST(CommandLine, HelpNamesTheKeysTheFileAndTheManualPage) {
  const CommandLine command = Read({"--help"});
  EXPECT_FALSE(command.play);
  EXPECT_EQ(command.error, "");
  EXPECT_EQ(command.exit_status, 0);
  for (const char* part :
       {"Backspace", "Enter", "Q", "HISCORE.DAT", "working directory", "man tavrin", "80 x 25",
        "--no-reset", "--require-terminal", "--log-scores"}) {
    EXPECT_NE(command.output.find(part), std::string::npos) << part;
  }
  std::size_t start = 0;
  // Each pass measures one line without its line end, so a line may fill all 80 columns.
  for (std::size_t end; (end = command.output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 80U) << command.output.substr(start, end - start);
  }
}

TEST(CommandLine, AnythingElseIsAOneLineUsageError) {
  // Even valid options fail here when they are repeated or when --help or --version is among them.
  // Options are matched whole, so --noreset is unknown.
  const std::vector<std::vector<std::string_view>> cases = {{"-h"},
                                                            {"--verbose"},
                                                            {""},
                                                            {"game"},
                                                            {"--help", "--version"},
                                                            {"--version", "x"},
                                                            {"--no-reset", "--no-reset"},
                                                            {"--no-reset", "--help"},
                                                            {"--log-scores", "--version"},
                                                            {"--require-terminal", "x"},
                                                            {"--log-scores", "--log-scores"},
                                                            {"--noreset"}};
  for (const auto& arguments : cases) {
    const CommandLine command = Read(arguments);
    SCOPED_TRACE(command.error);
    EXPECT_FALSE(command.play);
    EXPECT_EQ(command.output, "");
    EXPECT_EQ(command.exit_status, 2);
    // Has to come first: for an empty text find gives npos and size() - 1 wraps round to the same
    // value, so the next check would pass.
    ASSERT_FALSE(command.error.empty());
    EXPECT_EQ(command.error.find('\n'), command.error.size() - 1) << "one line";
    EXPECT_NE(command.error.find("usage: tavrin [--no-reset] [--require-terminal] [--log-scores] "
                                 "| --help | --version"),
              std::string::npos);
  }
  EXPECT_NE(Read({"--verbose"}).error.find("unknown argument '--verbose'"), std::string::npos);
  // A repeated option and a misplaced --help get their own wording, so the user is not told that a
  // known option is unknown.
  EXPECT_NE(Read({"--no-reset", "--no-reset"}).error.find("'--no-reset' is given twice"),
            std::string::npos);
  EXPECT_NE(Read({"--no-reset", "--help"}).error.find("'--help' is taken alone"),
            std::string::npos);
}

// An argument reaches the terminal only as text: every control character,
// C1 and DEL included, and every byte that is no UTF-8 is shown as the shell
// would quote it; characters of other scripts stay as they are.
TEST(CommandLine, UnknownArgumentIsShownWithItsControlsEscaped) {
  // Escapes are three octal digits for each byte, so a tab, 9, becomes \011. The bytes c2 9b are
  // valid UTF-8 but encode a C1 control, so both are escaped, and e2 82 is a sequence cut short. A
  // backslash is doubled, or a typed \011 would look like an escaped tab. The literal with 2J is
  // split because the hex escape before it would take in the 2.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"\x1b]2;owned\a", "\\033]2;owned\\007"},
      {"a\tb\nc\rd", "a\\011b\\012c\\015d"},
      {"\x7f\xc2\x9b"
       "2J",
       "\\177\\302\\2332J"},
      {"\xff\x9b\xe2\x82", "\\377\\233\\342\\202"},
      {"back\\slash", "back\\\\slash"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
  };
  for (const auto& [argument, shown] : cases) {
    const std::string error = Read({argument}).error;
    // Searches from the end because the argument is quoted ahead of the usage part and may itself
    // contain a semicolon, as the first case does.
    EXPECT_EQ(error.substr(0, error.rfind("; usage")),
              "tavrin: unknown argument '" + std::string(shown) + "'");
    EXPECT_EQ(std::count_if(error.begin(), error.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
              1)
        << "only the line end";
  }
}

}  // namespace
}  // namespace tavrin::game
