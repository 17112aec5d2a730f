#include "platform/posix/posix_score_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/port/console.hpp"
#include "console/port/terminal_port.hpp"
#include "console/render/screen.hpp"
#include "console/text/number_text.hpp"
#include "platform/posix/child_process.hpp"
#include "store/high_score_store.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_terminal.hpp"

namespace tavrin::platform {
namespace {

using namespace store;

namespace fs = std::filesystem;

constexpr const char* kName = PosixScoreFile::kName;
const std::string kLockName = std::string(kName) + ".lock";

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

// The mode is set whatever the umask: by default that of a file made by hand
// under the usual umask (or by an older game), which every account may read.
void WriteFile(const fs::path& path, const std::string& content, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << content;
  ::chmod(path.c_str(), mode);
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
  } catch (const console::ProgramEnd&) {
    stop = " stopped: " + testing::RowUtf8(screen, 2);
  }
  const std::string leaked = OpenDescriptors() == descriptors ? "" : " [descriptor left open]";
  return console::FieldText(state.HiScore) + beaten + stop + leaked;
}

// Load, reset from 500, save of 600, in this order (the operands of + are not),
// each in the state the others left.
std::string LoadThenResetThenSave() {
  std::string outcome = Outcome(Operation::kLoad, 7);
  outcome += " | " + Outcome(Operation::kReset, 500);
  return outcome + " | " + Outcome(Operation::kSave, 600);
}

std::string LoadResetSave(const TempDirectory& directory, Privilege privilege = Privilege::kOwn) {
  return ChildProcess(directory.Path(), LoadThenResetThenSave, privilege).Result();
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
                           return LoadThenResetThenSave();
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

// A terminal under the file's name is never read or written: the keys waiting
// on it stay there, nothing reaches its screen, and the file counts as a device
// that is not there.
TEST(PosixScoreFile, TerminalIsNeitherReadNorWritten) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  struct termios settings {};
  ASSERT_EQ(::tcgetattr(slave, &settings), 0);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &settings), 0);
  ASSERT_EQ(::write(master, "42", 2), 2);

  TempDirectory directory;
  fs::create_symlink(terminal, directory.File());
  EXPECT_EQ(LoadResetSave(directory),
            "7 stopped: Device unavailable | 500 | 600 stopped: Device unavailable");

  const auto pending = [](int descriptor) {
    struct pollfd ready {
      descriptor, POLLIN, 0
    };
    std::string bytes;
    char chunk[64];
    while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
      const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  };
  EXPECT_EQ(pending(master), "") << "written on the terminal";
  EXPECT_EQ(pending(slave), "42") << "keys taken from the terminal";
  EXPECT_TRUE(fs::is_symlink(directory.File()));
  ::close(slave);
  ::close(master);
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

// Runs a shell command line; true when it succeeded.
bool Ran(const std::string& command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

// What `getfacl` and `getfattr` tell of a file, the ACL's entries and the
// user attributes.
std::string AccessOf(const fs::path& file) {
  const fs::path listing = file.parent_path() / "listing";
  const std::string command = "{ getfacl --omit-header --absolute-names '" + file.string() +
                              "'; getfattr -d --absolute-names '" + file.string() + "'; } > '" +
                              listing.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string text = ReadFile(listing);
  fs::remove(listing);
  return text;
}

// A file shared by an ACL entry and marked with a user attribute keeps both
// across a save, so that the other user may still write it.
TEST(PosixScoreFile, SaveKeepsTheFilesAclAndUserAttributes) {
  if (!Ran("command -v setfacl && command -v setfattr && command -v getfacl")) {
    GTEST_SKIP() << "needs setfacl, getfacl and setfattr (packages acl and attr)";
  }
  TempDirectory directory;
  WriteFile(directory.File(), " 5 \r\n");
  const std::string file = directory.File().string();
  if (!Ran("setfacl -m u:nobody:rw- '" + file + "'")) GTEST_SKIP() << "no ACLs on this file system";
  if (!Ran("setfattr -n user.origin -v hosting '" + file + "'")) {
    GTEST_SKIP() << "no user attributes on this file system";
  }
  const std::string before = AccessOf(directory.File());
  ASSERT_NE(before.find("user:nobody:rw-"), std::string::npos) << before;
  ASSERT_NE(before.find("user.origin=\"hosting\""), std::string::npos) << before;
  EXPECT_EQ(ChildProcess(directory.Path(), [] { return Outcome(Operation::kSave, 50); }).Result(),
            "50");
  EXPECT_EQ(ReadFile(directory.File()), " 50 \r\n");
  EXPECT_EQ(AccessOf(directory.File()), before);
  if (::geteuid() == 0) {
    EXPECT_EQ(ChildProcess(
                  directory.Path(), [] { return Outcome(Operation::kSave, 60); },
                  Privilege::kUnprivileged)
                  .Result(),
              "60")
        << "the user of the ACL's entry";
  }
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

std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

enum class Hold {
  kAsAGame,  // through the game's own opening, whatever it locks
  kFileOnly  // as a game of the older version does: HISCORE.DAT alone
};

// Holds HISCORE.DAT in a process of its own for `seconds` (or until it is
// killed), then saves 50 the way it holds the file, so that a save which did
// not wait for it would be overwritten.
ChildProcess HolderOfTheFile(const TempDirectory& directory, Hold hold, unsigned seconds) {
  return ChildProcess(directory.Path(), [hold, seconds] {
    if (hold == Hold::kAsAGame) {
      PosixScoreFile file;
      Opening opening = file.OpenForWriting();
      if (!opening.file) return "no lock: " + opening.failure;
      ChildProcess::ReportProgress();
      ::sleep(seconds);
      const std::optional<console::Text> failure = opening.file->WriteAndClose(" 50 \r\n");
      return failure ? *failure : std::string("let go");
    }
    const int descriptor = ::open(kName, O_WRONLY);
    if (descriptor < 0 || ::flock(descriptor, LOCK_EX) != 0) return std::string("no lock");
    ChildProcess::ReportProgress();
    ::sleep(seconds);
    const std::string twin = std::string(kName) + ".new";
    WriteFile(twin, " 50 \r\n");
    return std::string(::rename(twin.c_str(), kName) == 0 ? "let go" : "rename failed");
  });
}

double ChildrenCpuSeconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Modes that lock the file alone (its readers may all write it) and that lock
// the lock file beside it too.
constexpr mode_t kWritableByItsReaders = 0600;
constexpr mode_t kReadableByAll = 0644;

std::string Octal(mode_t mode) {
  std::ostringstream text;
  text << std::oct << mode;
  return text.str();
}

// A game that holds the file and never lets go costs a save a wait of a few
// seconds, asleep, which fails as for a file held by another process; a game
// starting reads the settled line at once.
TEST(PosixScoreFile, HolderThatNeverLetsGoCostsABoundedWait) {
  for (const mode_t mode : {kWritableByItsReaders, kReadableByAll}) {
    SCOPED_TRACE(Octal(mode));
    TempDirectory directory;
    WriteFile(directory.File(), " 100 \r\n", mode);
    ChildProcess holder =
        HolderOfTheFile(directory, Hold::kAsAGame, ChildProcess::kTimeLimitSeconds);
    holder.AwaitProgress();
    const double cpu_before = ChildrenCpuSeconds();
    const auto timed = [&directory](Operation operation, float hi_score, const char* expected) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(ChildProcess(directory.Path(),
                             [operation, hi_score] { return Outcome(operation, hi_score); })
                    .Result(),
                expected);
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double saving = timed(Operation::kSave, 600, "600 stopped: Permission denied");
    EXPECT_GE(saving, 2.5);
    EXPECT_LT(saving, 10.0);
    EXPECT_LT(timed(Operation::kLoad, 7, "100"), 1.0) << "the start-up waited for the lock";
    EXPECT_LT(ChildrenCpuSeconds() - cpu_before, 0.5) << "the wait spun";
    holder.Kill();
    holder.Result();
    EXPECT_EQ(ReadFile(directory.File()), " 100 \r\n");
    EXPECT_EQ(
        ChildProcess(directory.Path(), [] { return Outcome(Operation::kSave, 600); }).Result(),
        "600");
  }
}

struct HolderCase {
  mode_t mode;
  Hold hold;
};

// Also a game of the older version, which locks the file alone, during an
// upgrade: its save is waited for, and this one's comes after it.
TEST(PosixScoreFile, SaveWaitsForAHolderThatLetsGo) {
  const HolderCase cases[] = {{kWritableByItsReaders, Hold::kAsAGame},
                              {kReadableByAll, Hold::kAsAGame},
                              {kReadableByAll, Hold::kFileOnly}};
  for (const HolderCase& c : cases) {
    SCOPED_TRACE(Octal(c.mode) + (c.hold == Hold::kAsAGame ? " as a game" : " file only"));
    TempDirectory directory;
    WriteFile(directory.File(), " 100 \r\n", c.mode);
    ChildProcess holder = HolderOfTheFile(directory, c.hold, 1);
    holder.AwaitProgress();
    EXPECT_EQ(
        ChildProcess(directory.Path(), [] { return Outcome(Operation::kSave, 600); }).Result(),
        "600");
    EXPECT_EQ(holder.Result(), "let go");
    EXPECT_EQ(ReadFile(directory.File()), " 600 \r\n");
  }
}

// Between this game's start and its save, another game saved more: that score
// stays, and is this game's high score from then on.
TEST(PosixScoreFile, SaveKeepsAHigherScoreSavedMeanwhile) {
  TempDirectory directory;
  WriteFile(directory.File(), " 100 \r\n");
  EXPECT_EQ(ChildProcess(directory.Path(),
                         [&directory] {
                           const std::string start = Outcome(Operation::kLoad, 7);
                           const std::string other = ChildProcess(directory.Path(), [] {
                                                       return Outcome(Operation::kSave, 900);
                                                     }).Result();
                           return start + " | " + other + " | " + Outcome(Operation::kSave, 600);
                         })
                .Result(),
            "100 | 900 | 900 beaten");
  EXPECT_EQ(ReadFile(directory.File()), " 900 \r\n");
}

enum class Stale { kOwnFile, kLink, kOtherUsersFile };

// What a game killed halfway left beside the file is not read, and the next
// save clears it away. Anything else under the twin's name (a link, another
// user's file) is neither followed nor removed: the save writes in place.
void ExpectStaleTwinHandled(const std::vector<std::pair<Stale, bool>>& cases) {
  for (const auto& [stale, removed] : cases) {
    SCOPED_TRACE(static_cast<int>(stale));
    TempDirectory directory;
    const fs::path twin = directory.Path() / (std::string(kName) + ".new");
    const fs::path victim = directory.Path() / "victim";
    WriteFile(victim, "keep me");
    WriteFile(directory.File(), " 100 \r\n");
    if (stale == Stale::kLink) {
      fs::create_symlink(victim, twin);
    } else {
      WriteFile(twin, " 9999 \r\n");
    }
    if (stale == Stale::kOtherUsersFile) {
      ASSERT_EQ(::chown(twin.c_str(), kNobody, kNoGroup), 0);
    }
    EXPECT_EQ(ChildProcess(directory.Path(), [] { return Outcome(Operation::kLoad, 7); }).Result(),
              "100");
    EXPECT_EQ(
        ChildProcess(directory.Path(), [] { return Outcome(Operation::kSave, 600); }).Result(),
        "600");
    EXPECT_EQ(ReadFile(directory.File()), " 600 \r\n");
    EXPECT_EQ(
        Entries(directory.Path()),
        removed ? (std::vector<std::string>{kName, kLockName, "victim"})
                : (std::vector<std::string>{kName, kLockName, twin.filename().string(), "victim"}));
    EXPECT_EQ(ReadFile(victim), "keep me");
  }
}

TEST(PosixScoreFile, SaveClearsAStaleTwinAwayAndNothingElse) {
  ExpectStaleTwinHandled({{Stale::kOwnFile, true}, {Stale::kLink, false}});
}

// How a save is made to write in place: a link under the twin's name is
// neither followed nor removed, also by root.
void PlantLinkAtTheTwinsName(const TempDirectory& directory) {
  fs::create_symlink("elsewhere", directory.Path() / (std::string(kName) + ".new"));
}

struct FailedSaveCase {
  const char* old_contents;
  float old_value;
  float new_value;
};

// A save stopped by the file-size limit at every byte count of its line, by
// replacement and in place: the file then gives the old value, never part of
// each, and the save reports "Disk full"; at the line's length it succeeds.
TEST(PosixScoreFile, SaveStoppedByTheSizeLimitKeepsTheOldValue) {
  const std::vector<FailedSaveCase> cases = {
      {"-500 \r\n", -500, 1},  // the new line is shorter
      {" 5 \r\n", 5, 1100},    // and longer
      {"-5", -5, 1100},        // no line end of its own
      {" 7 and more text \r\n", 7, 99},
  };
  for (const bool in_place : {false, true}) {
    for (const FailedSaveCase& save : cases) {
      const std::string line = console::NumberText(save.new_value) + " \r\n";
      for (std::size_t limit = 0; limit <= line.size(); ++limit) {
        SCOPED_TRACE(std::string(in_place ? "in place, " : "replaced, ") + save.old_contents +
                     ", limit " + std::to_string(limit));
        TempDirectory directory;
        WriteFile(directory.File(), save.old_contents);
        if (in_place) PlantLinkAtTheTwinsName(directory);
        const float value = save.new_value;
        const std::string saved = ChildProcess(directory.Path(), [limit, value] {
                                    ::signal(SIGXFSZ, SIG_IGN);
                                    const struct rlimit bound = {limit, limit};
                                    if (::setrlimit(RLIMIT_FSIZE, &bound) != 0)
                                      return std::string();
                                    return Outcome(Operation::kSave, value);
                                  }).Result();
        const bool fits = limit == line.size();
        EXPECT_EQ(saved, console::FieldText(value) + (fits ? "" : " stopped: Disk full"));
        EXPECT_EQ(
            ChildProcess(directory.Path(), [] { return Outcome(Operation::kLoad, 7); }).Result(),
            console::FieldText(fits ? value : save.old_value));
        if (fits) {
          EXPECT_EQ(ReadFile(directory.File()), line);
        }
      }
    }
  }
}

// A small file system of its own, filled to the last block, for a save on a
// full device; root only.
class FullDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small file system";
    if (::mount("tavrin-full", directory_.Path().c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
    fs::permissions(directory_.Path(), fs::perms::all);
  }
  void TearDown() override {
    if (mounted_) ::umount2(directory_.Path().c_str(), MNT_DETACH);
  }

  // Fills what is left of the device.
  void Fill() const {
    std::ofstream filler(directory_.Path() / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0;
         i < 64 && filler.write(block.data(), static_cast<std::streamsize>(block.size())); ++i)
      filler.flush();
  }

  TempDirectory directory_;
  bool mounted_ = false;
};

// A twin needs a block of its own; a line written in place needs one only
// where the old file has none, as when it is empty.
TEST_F(FullDevice, SaveThatFindsNoRoomKeepsTheOldContents) {
  for (const char* old_contents : {"", "-5", " 5 \r\n"}) {
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(in_place ? "in place, " : "replaced, ") + old_contents);
      for (const auto& entry : fs::directory_iterator(directory_.Path())) fs::remove(entry);
      WriteFile(directory_.File(), old_contents);
      if (in_place) PlantLinkAtTheTwinsName(directory_);
      Fill();
      const bool room = in_place && *old_contents != '\0';
      EXPECT_EQ(
          ChildProcess(directory_.Path(), [] { return Outcome(Operation::kSave, 1100); }).Result(),
          room ? "1100" : "1100 stopped: Disk full");
      EXPECT_EQ(ReadFile(directory_.File()), room ? " 1100 \r\n" : old_contents);
    }
  }
}

// Games ending together, each saving its own score, while games starting read
// the file: the highest score is kept, every reader sees a whole line, and
// nothing is left beside the file. Also where the line is written in place.
TEST(PosixScoreFile, SavesAtOnceKeepTheHighestAndReadersSeeWholeLines) {
  for (const bool closed_directory : {false, true}) {
    SCOPED_TRACE(closed_directory ? "written in place" : "replaced");
    TempDirectory directory;
    WriteFile(directory.File(), " 0 \r\n");
    const Privilege privilege = closed_directory ? Privilege::kUnprivileged : Privilege::kOwn;
    if (closed_directory) {
      fs::permissions(directory.File(), fs::perms::all);
      fs::permissions(directory.Path(), fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
    }
    constexpr int kSavers = 16;
    std::vector<std::unique_ptr<ChildProcess>> readers;
    for (int i = 0; i < 2; ++i) {
      readers.push_back(std::make_unique<ChildProcess>(
          directory.Path(),
          [] {
            std::string seen;
            for (int read = 0; read < 300; ++read) seen += Outcome(Operation::kLoad, -1) + " ";
            return seen;
          },
          privilege));
    }
    std::vector<std::unique_ptr<ChildProcess>> savers;
    for (int i = 1; i <= kSavers; ++i) {
      // Scores in a mixed order: 7, 14, ... taken modulo a prime.
      const float score = static_cast<float>((i * 7) % 17 * 10);
      savers.push_back(std::make_unique<ChildProcess>(
          directory.Path(), [score] { return Outcome(Operation::kSave, score); }, privilege));
    }
    std::set<std::string> values = {"0"};
    int written = 0;
    for (int i = 1; i <= kSavers; ++i) {
      const std::string result = savers[static_cast<std::size_t>(i - 1)]->Result();
      const std::string score = std::to_string((i * 7) % 17 * 10);
      values.insert(score);
      if (result == score) {
        ++written;
      } else {
        EXPECT_TRUE(result.ends_with(" beaten")) << result;
        EXPECT_GE(std::stoi(result), std::stoi(score)) << result;
      }
    }
    EXPECT_GE(written, 1);
    for (const auto& reader : readers) {
      std::istringstream seen(reader->Result());
      for (std::string value; seen >> value;) {
        ASSERT_TRUE(values.count(value)) << "a reader saw " << value;
      }
    }
    EXPECT_EQ(ReadFile(directory.File()), " 160 \r\n");
    // The file written in place is writable by all, and needs no lock file.
    const std::vector<std::string> left = closed_directory
                                              ? std::vector<std::string>{kName}
                                              : std::vector<std::string>{kName, kLockName};
    EXPECT_EQ(Entries(directory.Path()), left);
  }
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
    const std::vector<std::string> left = Entries(directory.Path());
    ASSERT_TRUE(left == (std::vector<std::string>{kName, kLockName}) ||
                left == (std::vector<std::string>{kName, kLockName, std::string(kName) + ".new"}))
        << "round " << round << ": " << ::testing::PrintToString(left);
  }
  EXPECT_GT(changes, 0);
  // The one save it may have left halfway is cleared away by the next.
  EXPECT_EQ(ChildProcess(directory.Path(), [] { return Outcome(Operation::kSave, 1200); }).Result(),
            "1200");
  EXPECT_EQ(Entries(directory.Path()), (std::vector<std::string>{kName, kLockName}));
}

// Played as root among other users: whatever another user (nobody) plants or
// swaps in a directory that both may write, the game touches nothing of
// root's through it.
class AmongOtherUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to play beside a second user";
    TempDirectory probe;
    if (ChildProcess(
            probe.Path(), [] { return std::string("ok"); }, Privilege::kUnprivileged)
            .Result() != "ok") {
      GTEST_SKIP() << "cannot act as the user nobody here";
    }
  }

  // Runs `body` as nobody in `directory`; fails the test unless it gives "ok".
  static void AsNobody(const fs::path& directory, const std::function<std::string()>& body) {
    ASSERT_EQ(ChildProcess(directory, body, Privilege::kUnprivileged).Result(), "ok");
  }

  static std::string Symlink(const fs::path& target, const char* name) {
    return ::symlink(target.c_str(), name) == 0 ? "ok" : "symlink failed";
  }
};

// Each entry of a directory with its owner, mode and contents.
std::vector<std::string> Listing(const fs::path& directory) {
  std::vector<std::string> listing;
  for (const std::string& name : Entries(directory)) {
    struct stat status {};
    ::lstat((directory / name).c_str(), &status);
    std::ostringstream entry;
    entry << name << " uid " << status.st_uid << " mode " << std::oct << status.st_mode << " "
          << ::testing::PrintToString(S_ISREG(status.st_mode) ? ReadFile(directory / name) : "");
    listing.push_back(entry.str());
  }
  return listing;
}

struct PlantedLinkCase {
  const char* directory_kind;
  mode_t mode;
  uid_t owner;
  gid_t group;
  bool followed;
};

// Another user's link is followed only where the kernel's protected_symlinks
// would follow it; otherwise the file cannot be had ("Path/File access
// error") and nothing is written, created or removed: neither the link's
// target (an empty file of root's, which a start-up would fill, or a missing
// one, which it would make) nor anything beside the link.
TEST_F(AmongOtherUsers, LinkPlantedByAnotherUserIsFollowedOnlyWhereTheKernelWould) {
  const PlantedLinkCase cases[] = {
      {"sticky, root's", 01777, 0, 0, false},
      {"writable by all, root's", 0777, 0, 0, false},
      {"writable by nobody's group, root's", 0775, 0, kNoGroup, false},
      {"sticky, nobody's own", 01777, kNobody, kNoGroup, true},
  };
  for (const PlantedLinkCase& c : cases) {
    for (const bool target_exists : {true, false}) {
      SCOPED_TRACE(std::string(c.directory_kind) + (target_exists ? ", to a file" : ", to none"));
      TempDirectory root_only;
      fs::permissions(root_only.Path(), fs::perms::owner_all);
      const fs::path target = root_only.Path() / "nologin";
      if (target_exists) WriteFile(target, "");
      // Left by a save killed halfway, as the old twin of that target.
      WriteFile(root_only.Path() / "nologin.new", "root's");
      TempDirectory shared;
      ASSERT_EQ(::chown(shared.Path().c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(shared.Path().c_str(), c.mode), 0);
      AsNobody(shared.Path(), [&target] { return Symlink(target, kName); });
      const std::vector<std::string> before = Listing(root_only.Path());

      const std::string outcome = LoadResetSave(shared);
      if (c.followed) {
        EXPECT_EQ(outcome, "0 | 0 | 600");
        EXPECT_EQ(ReadFile(target), " 600 \r\n");
      } else {
        EXPECT_EQ(outcome,
                  "7 stopped: Path/File access error | 500 | 600 stopped: Path/File access error");
        EXPECT_EQ(Listing(root_only.Path()), before);
      }
      EXPECT_EQ(Entries(shared.Path()), std::vector<std::string>{kName});
      EXPECT_TRUE(fs::is_symlink(shared.File()));
    }
  }
}

// Another user swaps a directory on the way to the file for a link to a
// directory of root's, again and again, while root's game resets: every reset
// happens in the real directory or not at all, and nothing of the other
// user's, or writable by them, comes to be in root's directory.
TEST_F(AmongOtherUsers, DirectorySwappedUnderResetsNeverLeadsElsewhere) {
  TempDirectory root_only;
  fs::permissions(root_only.Path(), fs::perms::owner_all);
  WriteFile(root_only.File(), " 777 \r\n");
  WriteFile(root_only.Path() / (std::string(kName) + ".new"), "root's");
  fs::permissions(root_only.File(), fs::perms::owner_read | fs::perms::owner_write);
  const std::vector<std::string> before = Listing(root_only.Path());

  TempDirectory shared;
  ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
  const fs::path root_only_path = root_only.Path();
  AsNobody(shared.Path(), [&root_only_path] {
    if (::mkdir("d", 0755) != 0) return std::string("mkdir failed");
    WriteFile("d/HISCORE.DAT", " 5 \r\n");
    return Symlink(root_only_path, "alt");
  });
  // The operator's link into the other user's directory, which root trusts.
  fs::create_symlink(fs::path("d") / kName, shared.File());

  ChildProcess swapper(
      shared.Path(),
      [] {
        for (int round = 0;; ++round) {
          if (::rename("d", "real") != 0 || ::rename("alt", "d") != 0 ||
              ::rename("d", "alt") != 0 || ::rename("real", "d") != 0) {
            return std::string("rename failed");
          }
          if (round == 0) ChildProcess::ReportProgress();
        }
      },
      Privilege::kUnprivileged);
  swapper.AwaitProgress();
  const std::string resets = ChildProcess(shared.Path(), [] {
                               int done = 0;
                               int refused = 0;
                               const auto end =
                                   std::chrono::steady_clock::now() + std::chrono::seconds(3);
                               while (std::chrono::steady_clock::now() < end) {
                                 ++(Outcome(Operation::kReset, 500) == "0" ? done : refused);
                               }
                               return std::to_string(done) + " " + std::to_string(refused);
                             }).Result();
  swapper.Kill();
  EXPECT_EQ(swapper.Result(), "[killed by signal 9]");
  std::istringstream counts(resets);
  int done = 0;
  int refused = 0;
  ASSERT_TRUE(counts >> done >> refused) << resets;
  // Both ways came up: the swaps did race the resets.
  EXPECT_GT(done, 0);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(Listing(root_only.Path()), before);
}

struct ReaderCase {
  const char* file_kind;
  // Written so beforehand; none: made by a game under the usual umask (0640).
  std::optional<mode_t> mode;
  // Whether the other account can open the file to lock it at all.
  bool lockable;
};

// Another account that holds whatever lock it can get on the file, for longer
// than a save waits, holds no save back: a file the game made gives others no
// access, and where they may read the file, the games lock the lock file
// beside it, which gives them none either.
TEST_F(AmongOtherUsers, AReaderOfAnotherAccountCannotHoldSavesBack) {
  const ReaderCase cases[] = {{"made by the game", std::nullopt, false},
                              {"readable by all", kReadableByAll, true}};
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.file_kind);
    TempDirectory directory;
    ASSERT_EQ(::chmod(directory.Path().c_str(), 0755), 0);
    if (c.mode) {
      WriteFile(directory.File(), " 100 \r\n", *c.mode);
    } else {
      ASSERT_EQ(ChildProcess(directory.Path(),
                             [] {
                               ::umask(022);
                               return Outcome(Operation::kLoad, 7);
                             })
                    .Result(),
                "0");
    }
    ChildProcess holder(
        directory.Path(),
        [] {
          const int descriptor = ::open(kName, O_RDONLY);
          if (descriptor >= 0) ::flock(descriptor, LOCK_SH);
          ChildProcess::ReportProgress();
          ::sleep(5);
          return std::string();
        },
        Privilege::kUnprivileged);
    holder.AwaitProgress();
    const int file = ::open(directory.File().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    EXPECT_EQ(::flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK, c.lockable)
        << "the other account's lock";
    ::close(file);
    EXPECT_EQ(
        ChildProcess(directory.Path(), [] { return Outcome(Operation::kSave, 600); }).Result(),
        "600");
    EXPECT_EQ(ReadFile(directory.File()), " 600 \r\n");
    struct stat lock_file {};
    EXPECT_EQ(::stat((directory.Path() / kLockName).c_str(), &lock_file), 0) << "no lock file";
    EXPECT_EQ(lock_file.st_mode & 07, 0U) << Octal(lock_file.st_mode);
    holder.Kill();
    holder.Result();
  }
}

TEST_F(AmongOtherUsers, AnotherUsersFileUnderTheTwinsNameIsLeftAlone) {
  ExpectStaleTwinHandled({{Stale::kOtherUsersFile, false}});
}

}  // namespace
}  // namespace tavrin::platform
