#include "game/command_line.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tavrin::game {
namespace {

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
  for (std::size_t end; (end = command.output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 80U) << command.output.substr(start, end - start);
  }
}

TEST(CommandLine, AnythingElseIsAOneLineUsageError) {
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
    ASSERT_FALSE(command.error.empty());
    EXPECT_EQ(command.error.find('\n'), command.error.size() - 1) << "one line";
    EXPECT_NE(command.error.find("usage: tavrin [--no-reset] [--require-terminal] [--log-scores] "
                                 "| --help | --version"),
              std::string::npos);
  }
  EXPECT_NE(Read({"--verbose"}).error.find("unknown argument '--verbose'"), std::string::npos);
  EXPECT_NE(Read({"--no-reset", "--no-reset"}).error.find("'--no-reset' is given twice"),
            std::string::npos);
  EXPECT_NE(Read({"--no-reset", "--help"}).error.find("'--help' is taken alone"),
            std::string::npos);
}

}  // namespace
}  // namespace tavrin::game
