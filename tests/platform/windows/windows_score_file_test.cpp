/*
 * Tests the Windows score file on the real file system, including the waiting and locking between
 * openings. A fixture makes a fresh directory and sets it as the current one, so the file's bare
 * name resolves there. A save takes two steps: OpenForWriting returns a file or a failure text,
 * and WriteAndClose on that file stores the line. The waiting tests keep one opening or raw handle
 * alive while a second is tried, then look at the elapsed time or a future's state. One test
 * starts this executable twice as child processes that compete for the same file.
 */
#include "platform/windows/windows_score_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "platform/windows/windows_api.hpp"
#include "store/failure_texts.hpp"
#include "store/score_line.hpp"

namespace tavrin::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kName = WindowsScoreFile::kName;

// A fresh working directory for the test, left and removed at its end.
class ScoreFileTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path base = fs::temp_directory_path();
    // create_directory returns false for a directory that already exists, so the suffix counts up
    // from 0 until this test makes one itself. Other errors throw, which ends the loop.
    for (int i = 0; !fs::create_directory(
             directory_ = base / ("tavrin-store-" + std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(i)));
         ++i) {
    }
    saved_ = fs::current_path();
    fs::current_path(directory_);
  }
  void TearDown() override {
    // Goes first, because Windows does not remove a directory that is still a process's current
    // one.
    fs::current_path(saved_);
    std::error_code ignored;
    // The read-only test leaves its attribute set, and that can stop the deletion. If the file was
    // never made, this call just fails.
    SetFileAttributesW((directory_ / kName).c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(directory_, ignored);
  }

  // Binary mode keeps "\r\n" as given, where text mode would store "\r\r\n". The temporary stream
  // closes at the end of the statement, so no handle of the test's own stands in the way of the
  // opening that follows.
  static void Write(const std::string& content) {
    std::ofstream(kName, std::ios::binary) << content;
  }
  // A file that cannot be opened gives an empty string, just as an empty one does.
  static std::string Contents() {
    std::ifstream in(kName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // What is in the directory besides the file: nothing is ever left there.
  std::size_t Entries() const {
    // The score file counts too, so the tests expect 1.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(directory_), fs::directory_iterator()));
  }
  // nullopt covers two cases: Read failed, or it succeeded and the scanner found no value.
  static std::optional<float> ReadValue(WindowsScoreFile& file) {
    store::FirstItemScanner scanner;
    if (!file.Read(scanner)) return std::nullopt;
    return scanner.Value();
  }

  WindowsScoreFile file_;

 private:
  fs::path directory_;
  fs::path saved_;
};

TEST_F(ScoreFileTest, AMissingFileCannotBeReadAndIsMadeByTheFirstWrite) {
  EXPECT_EQ(ReadValue(file_), std::nullopt);
  store::Opening opening = file_.OpenForWriting();
  ASSERT_NE(opening.file, nullptr) << opening.failure;
  EXPECT_EQ(opening.file->WriteAndClose(store::ScoreLine(0)), std::nullopt);
  EXPECT_EQ(Contents(), std::string(" 0 \r\n"));
  EXPECT_EQ(ReadValue(file_), 0.0f);
  EXPECT_EQ(Entries(), 1u);
}

// The new line is 6 bytes and the old contents are far longer, so a write that did not cut the
// file would leave a tail for the comparison to catch.
TEST_F(ScoreFileTest, AWriteReplacesLongerContentsWhole) {
  Write(" 1100 \r\nand a second line that is longer\r\n");
  EXPECT_EQ(ReadValue(file_), 1100.0f);
  store::Opening opening = file_.OpenForWriting();
  ASSERT_NE(opening.file, nullptr) << opening.failure;
  EXPECT_EQ(opening.file->WriteAndClose(store::ScoreLine(50)), std::nullopt);
  EXPECT_EQ(Contents(), " 50 \r\n");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ScoreFileTest, AnOpeningDroppedWithoutAWriteLeavesTheOldContents) {
  Write(" 7 \r\n");
  // The returned Opening is a temporary and is destroyed at the end of this statement. The old
  // line must survive, so opening alone may not truncate the file.
  file_.OpenForWriting();
  EXPECT_EQ(Contents(), " 7 \r\n");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ScoreFileTest, AReadOnlyFileIsAnAccessErrorAndKeepsItsContents) {
  Write(" 500 \r\n");
  SetFileAttributesW(kName.c_str(), FILE_ATTRIBUTE_READONLY);
  // wine leaves the attribute to the Unix permissions, which root passes by.
  const HANDLE probe = CreateFileW(kName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // If the probe opens, the attribute is not enforced here and no access error can be expected.
  // The probe is closed before the skip because it does not share deletion, which TearDown needs.
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "read-only files can be written here";
  }
  store::Opening opening = file_.OpenForWriting();
  EXPECT_EQ(opening.file, nullptr);
  EXPECT_EQ(opening.failure, store::kAccessError);
  EXPECT_EQ(ReadValue(file_), 500.0f);
}

TEST_F(ScoreFileTest, ADirectoryOfThatNameIsAnAccessError) {
  fs::create_directory(kName);
  store::Opening opening = file_.OpenForWriting();
  EXPECT_EQ(opening.file, nullptr);
  EXPECT_EQ(opening.failure, store::kAccessError);
  EXPECT_EQ(ReadValue(file_), std::nullopt);
}

TEST_F(ScoreFileTest, AFileWithASecondNameStaysOneFile) {
  Write(" 9 \r\n");
  // Both names lead to the same data, so a write in place shows through SECOND.DAT. Saving to a
  // new file and renaming it over the old one would leave 9 there.
  if (!CreateHardLinkW(L"SECOND.DAT", kName.c_str(), nullptr)) GTEST_SKIP() << "no hard links";
  store::Opening opening = file_.OpenForWriting();
  ASSERT_NE(opening.file, nullptr) << opening.failure;
  EXPECT_EQ(opening.file->WriteAndClose(store::ScoreLine(12)), std::nullopt);
  std::ifstream second("SECOND.DAT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), " 12 \r\n");
}

TEST_F(ScoreFileTest, AnOpeningWaitsForAnotherGamesSaveAndReadsWhatItSaved) {
  Write(" 5 \r\n");
  store::Opening first = file_.OpenForWriting();
  ASSERT_NE(first.file, nullptr) << first.failure;
  // The second game opens the file as it is now, and waits for the lock.
  auto second = std::async(std::launch::async, [] {
    WindowsScoreFile other;
    store::Opening opening = other.OpenForWriting();
    std::optional<float> current;
    if (opening.file) {
      store::FirstItemScanner scanner;
      // Reading and writing through the same opening leaves no gap in which another save could
      // slip in.
      if (opening.file->ReadCurrent(scanner)) current = scanner.Value();
      opening.file->WriteAndClose(store::ScoreLine(8));
    }
    return std::make_pair(opening.failure, current);
  });
  EXPECT_EQ(second.wait_for(300ms), std::future_status::timeout);
  // The second reads what the first saved, not what it found when it opened.
  EXPECT_EQ(first.file->WriteAndClose(store::ScoreLine(7)), std::nullopt);
  ASSERT_EQ(second.wait_for(WindowsScoreFile::kHolderTimeout), std::future_status::ready);
  const auto [failure, current] = second.get();
  EXPECT_EQ(failure, "");
  // The file goes from 5 to 7 by the first game, then the second reads 7 and writes 8. A 5 here
  // would mean it read before it had the lock.
  EXPECT_EQ(current, 7.0f);
  EXPECT_EQ(Contents(), " 8 \r\n");
}

// Run by TwoGamesSavingAtOnceLoseNothing, as a game of its own: adds one to
// the file's value, kIncrements times, each under the lock.
constexpr const wchar_t* kChildVariable = L"TAVRIN_SCORE_FILE_CHILD";
constexpr int kIncrements = 40;

// Not a fixture test: SetUp would move the child to a directory of its own, away from the file it
// shares with the other child.
TEST(ScoreFileChild, AddsOneUnderTheLock) {
  // With no buffer the call returns the size needed, which is 2 for "1" with its terminator, or 0
  // when the variable is not set.
  if (GetEnvironmentVariableW(kChildVariable, nullptr, 0) == 0) {
    GTEST_SKIP() << "run by TwoGamesSavingAtOnceLoseNothing";
  }
  WindowsScoreFile file;
  for (int i = 0; i < kIncrements; ++i) {
    store::Opening opening = file.OpenForWriting();
    ASSERT_NE(opening.file, nullptr) << opening.failure;
    store::FirstItemScanner scanner;
    // The value must be read after the lock is held. Otherwise both games could read 5 and both
    // write 6, losing one step.
    ASSERT_TRUE(opening.file->ReadCurrent(scanner));
    ASSERT_TRUE(scanner.Value().has_value());
    ASSERT_EQ(opening.file->WriteAndClose(store::ScoreLine(*scanner.Value() + 1)), std::nullopt);
  }
}

TEST_F(ScoreFileTest, TwoGamesSavingAtOnceLoseNothing) {
  Write(" 0 \r\n");
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::wstring command = L"\"" + self + L"\" --gtest_filter=ScoreFileChild.*";
  // Set before the children start, since they get a copy of this environment, and cleared
  // afterwards so that the child test still skips in this process.
  SetEnvironmentVariableW(kChildVariable, L"1");
  PROCESS_INFORMATION games[2]{};
  for (PROCESS_INFORMATION& game : games) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets a mutable buffer. The null
    // directory makes the child start in this process's current one, where the score file is.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &game));
  }
  SetEnvironmentVariableW(kChildVariable, nullptr);
  for (PROCESS_INFORMATION& game : games) {
    ASSERT_EQ(WaitForSingleObject(game.hProcess, 120000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed GetExitCodeProcess does not pass for success.
    DWORD status = 1;
    GetExitCodeProcess(game.hProcess, &status);
    EXPECT_EQ(status, 0u);
    CloseHandle(game.hProcess);
    CloseHandle(game.hThread);
  }
  // Two children adding 40 each to 0 must give 80; a lower number means that a save was
  // overwritten.
  EXPECT_EQ(Contents(), store::ScoreLine(2 * kIncrements));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ScoreFileTest, AnOpeningThatCannotHaveTheLockInTimeIsRefused) {
  store::Opening first = file_.OpenForWriting();
  ASSERT_NE(first.file, nullptr) << first.failure;
  const auto started = std::chrono::steady_clock::now();
  // The lock also holds against a second opening in the same process and thread, so this call
  // blocks until it gives up.
  store::Opening second = WindowsScoreFile().OpenForWriting();
  EXPECT_EQ(second.file, nullptr);
  EXPECT_EQ(second.failure, store::kPermissionDenied);
  EXPECT_GE(std::chrono::steady_clock::now() - started, WindowsScoreFile::kHolderTimeout);
}

// Another program (a backup or sync tool) with the file open and no sharing:
// a reading and an opening wait for it as for another game's save, and give up
// as that does.
class HeldWithoutSharingTest : public ScoreFileTest {
 protected:
  // A share mode of 0 makes other attempts to open the file fail until this handle is closed. The
  // file must exist already, and the caller closes the handle.
  static HANDLE HoldWithoutSharing() {
    return CreateFileW(kName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

TEST_F(HeldWithoutSharingTest, AReadingAndAnOpeningWaitForTheHolderToLetGo) {
  Write(" 40 \r\n");
  const HANDLE holder = HoldWithoutSharing();
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // Runs on another thread because the reading blocks until this one closes the holder. It should
  // then read 40 and save 41.
  auto game = std::async(std::launch::async, [] {
    WindowsScoreFile other;
    const std::optional<float> value = ReadValue(other);
    store::Opening opening = other.OpenForWriting();
    if (opening.file) opening.file->WriteAndClose(store::ScoreLine(41));
    return std::make_pair(value, opening.failure);
  });
  EXPECT_EQ(game.wait_for(300ms), std::future_status::timeout);
  CloseHandle(holder);
  ASSERT_EQ(game.wait_for(WindowsScoreFile::kHolderTimeout), std::future_status::ready);
  const auto [value, failure] = game.get();
  EXPECT_EQ(value, 40.0f);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(Contents(), " 41 \r\n");
}

TEST_F(HeldWithoutSharingTest, AHolderThatDoesNotLetGoInTimeIsPermissionDenied) {
  Write(" 40 \r\n");
  const HANDLE holder = HoldWithoutSharing();
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadValue(file_), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - started, WindowsScoreFile::kHolderTimeout);
  store::Opening opening = file_.OpenForWriting();
  EXPECT_EQ(opening.file, nullptr);
  EXPECT_EQ(opening.failure, store::kPermissionDenied);
  // Must come before Contents, which could not open the file while it is held and would return an
  // empty string.
  CloseHandle(holder);
  EXPECT_EQ(Contents(), " 40 \r\n");
}

}  // namespace
}  // namespace tavrin::platform
