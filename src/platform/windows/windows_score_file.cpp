#include "platform/windows/windows_score_file.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows/failure_message.hpp"
#include "platform/windows/file_handle.hpp"
#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {
namespace {

constexpr DWORD kReadChunk = 4096;
// Readers, other games waiting for the lock, and the replacement of the file
// under its name are all let in while a game holds it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Every game locks the same byte, far beyond any contents the file can have:
// Windows locks are mandatory, and a lock on the contents would keep readers
// out, this game's own ReadCurrent among them.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr std::chrono::milliseconds kLockRetry{10};

using Clock = std::chrono::steady_clock;

FileHandle OpenForReading() {
  return FileHandle(CreateFileW(WindowsScoreFile::kName, GENERIC_READ, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Takes the lock on `file` by `deadline`; the error code when it cannot.
DWORD Lock(HANDLE file, Clock::time_point deadline) {
  for (;;) {
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
      return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return error;
    // The holder is another game in the middle of its save.
    if (Clock::now() >= deadline) return ERROR_LOCK_VIOLATION;
    Sleep(static_cast<DWORD>(kLockRetry.count()));
  }
}

bool SameFile(HANDLE one, HANDLE other) {
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return GetFileInformationByHandle(one, &a) && GetFileInformationByHandle(other, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The file under its name, locked. A game that saved while this one waited has
// put a new file in the old one's place, whose lock then guards nothing: the
// new one is locked in its turn.
DWORD LockCurrentFile(std::optional<FileHandle>& locked) {
  const Clock::time_point deadline = Clock::now() + WindowsScoreFile::kLockTimeout;
  for (;;) {
    FileHandle file = OpenForReading();
    if (!file.IsOpen()) return GetLastError();
    if (const DWORD error = Lock(file.Get(), deadline); error != ERROR_SUCCESS) return error;
    const FileHandle now = OpenForReading();
    if (!now.IsOpen()) return GetLastError();
    if (SameFile(file.Get(), now.Get())) {
      locked.emplace(std::move(file));
      return ERROR_SUCCESS;
    }
  }
}

// The full path of `name` in the working directory.
std::optional<std::wstring> FullPath(const wchar_t* name) {
  std::array<wchar_t, MAX_PATH + 1> path{};
  const DWORD length =
      GetFullPathNameW(name, static_cast<DWORD>(path.size()), path.data(), nullptr);
  if (length == 0 || length >= path.size()) return std::nullopt;
  return std::wstring(path.data(), length);
}

// A name for the new version beside the file, made as an empty file so that
// no other program can take it; nothing when the directory refuses it.
std::optional<std::wstring> MakeNewVersionName() {
  const std::optional<std::wstring> directory = FullPath(L".");
  std::array<wchar_t, MAX_PATH + 1> name{};
  if (!directory || GetTempFileNameW(directory->c_str(), L"HIS", 0, name.data()) == 0) {
    return std::nullopt;
  }
  return std::wstring(name.data());
}

DWORD WriteAll(HANDLE file, std::string_view bytes) {
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return GetLastError();
  }
  // A short write on a file means the medium is full.
  return written == bytes.size() ? ERROR_SUCCESS : ERROR_DISK_FULL;
}

class WindowsOpenScoreFile : public store::OpenScoreFile {
 public:
  explicit WindowsOpenScoreFile(FileHandle locked) : locked_(std::move(locked)) {}

  bool ReadCurrent(store::FirstItemScanner& scanner) override {
    return WindowsScoreFile().Read(scanner);
  }

  std::optional<console::Text> WriteAndClose(const console::Text& line) override {
    DWORD error = Replace(line);
    // The directory may refuse a new file, or the file its replacement, where
    // the file itself may be written; and a file with other names (hard
    // links) must stay one file.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
        error == kNoReplacement) {
      error = WriteInPlace(line);
    }
    // Closing the locked handle lets the next game in.
    const DWORD close_error = locked_.Close();
    if (error == ERROR_SUCCESS) error = close_error;
    if (error == ERROR_SUCCESS) return std::nullopt;
    return FailureMessage(error, FileStep::kWriting);
  }

 private:
  static constexpr DWORD kNoReplacement = 0xFFFFFFFF;

  bool HasOtherNames() const {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(locked_.Get(), &information) &&
           information.nNumberOfLinks > 1;
  }

  // The new version, written beside the file and stored, takes the file's
  // place, its attributes and permissions: the file holds the old or the new
  // line at every moment, even when the process is killed halfway.
  DWORD Replace(const console::Text& line) {
    if (HasOtherNames()) return kNoReplacement;
    // Full paths for ReplaceFileW: wine's refuses relative ones.
    const std::optional<std::wstring> path = FullPath(WindowsScoreFile::kName);
    const std::optional<std::wstring> name = MakeNewVersionName();
    if (!path || !name) return kNoReplacement;
    FileHandle new_version(CreateFileW(name->c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD error = new_version.IsOpen() ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_SUCCESS) error = WriteAll(new_version.Get(), line);
    if (error == ERROR_SUCCESS && !FlushFileBuffers(new_version.Get())) error = GetLastError();
    const DWORD close_error = new_version.Close();
    if (error == ERROR_SUCCESS) error = close_error;
    if (error == ERROR_SUCCESS &&
        !ReplaceFileW(path->c_str(), name->c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                      nullptr, nullptr)) {
      error = GetLastError();
    }
    if (error != ERROR_SUCCESS) DeleteFileW(name->c_str());
    return error;
  }

  // The line goes over the old contents before they are cut to its length, so
  // the file begins with a whole line, which ends its first item, throughout.
  DWORD WriteInPlace(const console::Text& line) {
    FileHandle file(CreateFileW(WindowsScoreFile::kName, GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return GetLastError();
    DWORD error = WriteAll(file.Get(), line);
    if (error == ERROR_SUCCESS && !SetEndOfFile(file.Get())) error = GetLastError();
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file.Get())) error = GetLastError();
    const DWORD close_error = file.Close();
    return error == ERROR_SUCCESS ? close_error : error;
  }

  FileHandle locked_;
};

}  // namespace

bool WindowsScoreFile::Read(store::FirstItemScanner& scanner) {
  FileHandle file(CreateFileW(kName, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) return false;
  std::array<char, kReadChunk> chunk{};
  while (scanner.NeedsMore()) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), chunk.data(), kReadChunk, &got, nullptr)) return false;
    if (got == 0) break;
    scanner.Feed(std::string_view(chunk.data(), got));
  }
  return file.Close() == ERROR_SUCCESS;
}

store::Opening WindowsScoreFile::OpenForWriting() {
  // Write access is asked for, although the line goes into a new version,
  // because this opening is what decides the failures of opening (a read-only
  // file, a directory of that name, a missing directory) and makes a missing
  // file.
  FileHandle writable(CreateFileW(kName, GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!writable.IsOpen()) return {nullptr, FailureMessage(GetLastError(), FileStep::kOpening)};
  // The lock is held through a handle that only reads, which does not stand in
  // the way of the new version taking the file's place.
  std::optional<FileHandle> locked;
  const DWORD error = LockCurrentFile(locked);
  writable.Close();
  if (error != ERROR_SUCCESS) return {nullptr, FailureMessage(error, FileStep::kOpening)};
  return {std::make_unique<WindowsOpenScoreFile>(std::move(*locked)), {}};
}

}  // namespace tavrin::platform
