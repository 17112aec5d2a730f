#include "platform/posix/posix_score_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "console/console.hpp"
#include "console/number_text.hpp"
#include "console/screen.hpp"
#include "console/terminal_port.hpp"
#include "platform/posix/child_process.hpp"
#include "store/high_score_store.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_terminal.hpp"

namespace tavrin::platform {
namespace {

using namespace store;

namespace fs = std::filesystem;

constexpr const char* kName = PosixScoreFile::kName;

// A fresh directory that every user may work in, removed with all it holds.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (fs::temp_directory_path() / "tavrin-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    fs::permissions(path_, fs::perms::all);
  }
  ~TempDirectory() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::all, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }
  fs::path File() const { return path_ / kName; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int OpenDescriptors() {
  int count = 0;
  for (int descriptor = 0; descriptor < 1024; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1) ++count;
  }
  return count;
}

enum class Operation { kLoad, kSave, kReset };

// Runs one operation of the store on the real file, from HiScore `hi_score`,
// and tells what it left: HiScore, and the message when it stopped the process.
std::string Outcome(Operation operation, float hi_score) {
  console::Screen screen;
  testing::ScriptedTerminal terminal("", false);
  console::Console console(screen, terminal);
  PosixScoreFile file;
  HighScoreStore store(file, console);
  state::GameState state;
  state.HiScore = hi_score;
  const int descriptors = OpenDescriptors();
  std::string stop;
  std::string beaten;
  try {
    if (operation == Operation::kLoad) store.LoadHighScore(state);
    if (operation == Operation::kSave &&
        store.SaveHighScore(state, [] {}) == SaveOutcome::kBeaten) {
      beaten = " beaten";
    }
    if (operation == Operation::kReset) store.ResetHighScore(state);
  } catch (const console::ProcessEnd&) {
    stop = " stopped: " + testing::RowUtf8(screen, 2);
  }
  const std::string leaked = OpenDescriptors() == descriptors ? "" : " [descriptor left open]";
  return console::FieldText(state.HiScore) + beaten + stop + leaked;
}

// Load, reset from 500, save of 600, each in the state the others left.
std::string LoadResetSave(const TempDirectory& directory, Privilege privilege = Privilege::kOwn) {
  return ChildProcess(
             directory.Path(),
             [] {
               return Outcome(Operation::kLoad, 7) + " | " + Outcome(Operation::kReset, 500) +
                      " | " + Outcome(Operation::kSave, 600);
             },
             privilege)
      .Result();
}

TEST(PosixScoreFile, WritesTheLineByteForByte) {
  const std::pair<float, std::string> cases[] = {{0, " 0 \r\n"},
                                                 {50, " 50 \r\n"},
                                                 {1100, " 1100 \r\n"},
                                                 {1234, " 1234 \r\n"},
                                                 {-5, "-5 \r\n"}};
  TempDirectory directory;
  for (const auto& [value, line] : cases) {
    // Every one of them beats the file, and the line replaces all of it.
    WriteFile(directory.File(), "-9999999 and some more text \r\n");
    const float saved = value;
    EXPECT_EQ(ChildProcess(directory.Path(), [saved] { return Outcome(Operation::kSave, saved); })
                  .Result(),
              console::FieldText(value));
    EXPECT_EQ(ReadFile(directory.File()), line);
  }
}

TEST(PosixScoreFile, LoadMakesAMissingFileWithZero) {
  TempDirectory directory;
  EXPECT_EQ(ChildProcess(directory.Path(), [] { return Outcome(Operation::kLoad, 7); }).Result(),
            "0");
  EXPECT_EQ(ReadFile(directory.File()), " 0 \r\n");
}

TEST(PosixScoreFile, LoadReadsAcrossChunksAndStopsEarlyOnAHugeFile) {
  TempDirectory directory;
  WriteFile(directory.File(), std::string(5000, ' ') + "42 ");
  EXPECT_EQ(ChildProcess(directory.Path(), [] { return Outcome(Operation::kLoad, 7); }).Result(),
            "42");

  const std::string digits(4 << 20, '1');
  WriteFile(directory.File(), digits);
  EXPECT_EQ(ChildProcess(directory.Path(), [] { return Outcome(Operation::kLoad, 7); }).Result(),
            "0");
  EXPECT_EQ(fs::file_size(directory.File()), digits.size());
}

TEST(PosixScoreFile, ReadOnlyFileIsReadButNeverWritten) {
  TempDirectory directory;
  WriteFile(directory.File(), " 500 \r\n");
  fs::permissions(directory.File(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(LoadResetSave(directory, Privilege::kUnprivileged),
            "500 | 500 | 600 stopped: Path/File access error");
  EXPECT_EQ(ReadFile(directory.File()), " 500 \r\n");
}

TEST(PosixScoreFile, DirectoryOfTheFilesNameRefusesAccess) {
  TempDirectory directory;
  fs::create_directory(directory.File());
  EXPECT_EQ(LoadResetSave(directory),
            "7 stopped: Path/File access error | 500 | 600 stopped: Path/File access error");
}

TEST(PosixScoreFile, RemovedWorkingDirectoryIsAMissingPath) {
  TempDirectory directory;
  const fs::path removed = directory.Path() / "gone";
  fs::create_directory(removed);
  EXPECT_EQ(ChildProcess(removed,
                         [&removed] {
                           fs::remove(removed);
                           return Outcome(Operation::kLoad, 7) + " | " +
                                  Outcome(Operation::kReset, 500) + " | " +
                                  Outcome(Operation::kSave, 600);
                         })
                .Result(),
            "7 stopped: Path not found | 500 | 600 stopped: Path not found");
}

TEST(PosixScoreFile, FullDeviceTakesTheOpeningButNotTheLine) {
  TempDirectory directory;
  fs::create_symlink("/dev/full", directory.File());
  // The device reads as NUL bytes, an item without a number; the reset opens
  // the file, so HiScore is 0 before the line is refused.
  EXPECT_EQ(LoadResetSave(directory), "0 | 0 | 600 stopped: Disk full");
  EXPECT_TRUE(fs::is_symlink(directory.File()));
}

TEST(PosixScoreFile, EndlessDeviceIsReadAsFarAsTheLimit) {
  TempDirectory directory;
  fs::create_symlink("/dev/zero", directory.File());
  EXPECT_EQ(LoadResetSave(directory), "0 | 0 | 600");
  EXPECT_TRUE(fs::is_symlink(directory.File()));
}

TEST(PosixScoreFile, FifoWithoutPartnerNeverHangs) {
  TempDirectory directory;
  ASSERT_EQ(::mkfifo(directory.File().c_str(), 0666), 0);
  EXPECT_EQ(LoadResetSave(directory),
            "7 stopped: Device unavailable | 500 | 600 stopped: Device unavailable");
}

// The line replaces what the name leads to: a link stays a link, the file
// keeps its permissions and every other name it has.
TEST(PosixScoreFile, SaveKeepsLinksAndPermissions) {
  TempDirectory directory;
  const fs::path real = directory.Path() / "real.dat";
  const fs::path other_name = directory.Path() / "other.dat";
  WriteFile(real, " 1 \r\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.dat", directory.File());
  EXPECT_EQ(ChildProcess(directory.Path(), [] { return Outcome(Operation::kSave, 50); }).Result(),
            "50");
  EXPECT_TRUE(fs::is_symlink(directory.File()));
  EXPECT_EQ(ReadFile(real), " 50 \r\n");
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::remove(directory.File());
  fs::create_hard_link(real, directory.File());
  fs::create_hard_link(real, other_name);
  EXPECT_EQ(ChildProcess(directory.Path(), [] { return Outcome(Operation::kSave, 1100); }).Result(),
            "1100");
  EXPECT_EQ(ReadFile(other_name), " 1100 \r\n");
  EXPECT_EQ(ReadFile(directory.File()), " 1100 \r\n");
}

// A directory that cannot take a second file: the line is written in place and
// the longer old contents are cut off behind it.
TEST(PosixScoreFile, SaveInAClosedDirectoryWritesInPlace) {
  TempDirectory directory;
  WriteFile(directory.File(), " 99 and some more text \r\n");
  fs::permissions(directory.File(), fs::perms::all);
  fs::permissions(directory.Path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  EXPECT_EQ(ChildProcess(
                directory.Path(), [] { return Outcome(Operation::kSave, 1234); },
                Privilege::kUnprivileged)
                .Result(),
            "1234");
  EXPECT_EQ(ReadFile(directory.File()), " 1234 \r\n");
}

// However the saving process dies, the file holds one whole line.
TEST(PosixScoreFile, KilledSaveLeavesTheOldOrTheNewLine) {
  TempDirectory directory;
  WriteFile(directory.File(), " 0 \r\n");
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> delay_us(0, 1500);
  int changes = 0;
  std::string before = " 0 \r\n";
  for (int round = 0; round < 200; ++round) {
    ChildProcess saver(directory.Path(), [] {
      for (int i = 0;; ++i) {
        Outcome(Operation::kSave, i % 2 == 0 ? 1100.0f : 50.0f);
        if (i == 0) ChildProcess::ReportProgress();
      }
      return std::string();
    });
    saver.AwaitProgress();
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    saver.Kill();
    saver.Result();
    const std::string after = ReadFile(directory.File());
    ASSERT_TRUE(after == " 0 \r\n" || after == " 1100 \r\n" || after == " 50 \r\n")
        << "round " << round << ": " << ::testing::PrintToString(after);
    if (after != before) ++changes;
    before = after;
  }
  EXPECT_GT(changes, 0);
}

}  // namespace
}  // namespace tavrin::platform
