/*
 * Checks how the program's arguments become a CommandLine: whether to play, what to print on
 * standard output or as an error, and the exit status. Reading only fills in this result, so the
 * tests compare its fields and no game is run. A command line either plays, prints one text with
 * status 0, or gives an error with status 2.
 */
#include "game/command_line.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tavrin::game {
namespace {

// The arguments come without the program's name. The second value passed on is the manual page's
// command, which the help text must repeat.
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
  // Offering the reset is the default; the option only takes it away.
  EXPECT_EQ(Read({}).reset_offer, screens::ResetOffer::kOffered);
  const CommandLine command = Read({"--no-reset"});
  EXPECT_TRUE(command.play);
  EXPECT_EQ(command.reset_offer, screens::ResetOffer::kWithheld);
  EXPECT_EQ(command.output, "");
  EXPECT_EQ(command.error, "");
  EXPECT_EQ(command.exit_status, 0);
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
  for (const char* part : {"Backspace", "Enter", "Q", "HISCORE.DAT", "working directory",
                           "man tavrin", "80 x 25", "--no-reset"}) {
    EXPECT_NE(command.output.find(part), std::string::npos) << part;
  }
}

TEST(CommandLine, AnythingElseIsAOneLineUsageError) {
  // Options are not combined or repeated, even if each one is valid alone, and the empty argument
  // is an error too.
  const std::vector<std::vector<std::string_view>> cases = {{"-h"},
                                                            {"--verbose"},
                                                            {""},
                                                            {"game"},
                                                            {"--help", "--version"},
                                                            {"--version", "x"},
                                                            {"--no-reset", "--no-reset"},
                                                            {"--no-reset", "--help"},
                                                            {"--noreset"}};
  for (const auto& arguments : cases) {
    const CommandLine command = Read(arguments);
    SCOPED_TRACE(command.error);
    EXPECT_FALSE(command.play);
    EXPECT_EQ(command.output, "");
    EXPECT_EQ(command.exit_status, 2);
    ASSERT_FALSE(command.error.empty());
    // find gives the first line break, so finding it at the last character proves there is no
    // other.
    EXPECT_EQ(command.error.find('\n'), command.error.size() - 1) << "one line";
    EXPECT_NE(command.error.find("usage: tavrin [--no-reset | --help | --version]"),
              std::string::npos);
  }
  EXPECT_NE(Read({"--verbose"}).error.find("'--verbose'"), std::string::npos);
}

}  // namespace
}  // namespace tavrin::game
