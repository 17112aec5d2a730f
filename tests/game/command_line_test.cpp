#include "game/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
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
    EXPECT_EQ(command.error.find('\n'), command.error.size() - 1) << "one line";
    EXPECT_NE(command.error.find("usage: tavrin [--no-reset | --help | --version]"),
              std::string::npos);
  }
  EXPECT_NE(Read({"--verbose"}).error.find("'--verbose'"), std::string::npos);
}

// An argument reaches the terminal only as text: every control character,
// C1 and DEL included, and every byte that is no UTF-8 is shown as the shell
// would quote it; characters of other scripts stay as they are.
TEST(CommandLine, UnknownArgumentIsShownWithItsControlsEscaped) {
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
