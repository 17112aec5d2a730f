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

using Clock = std::chrono::steady_clock;

constexpr DWORD kReadChunk = 4096;
// Readers and other games waiting for the lock are let in while a game holds
// the file.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Every game locks the same byte, far beyond any contents the file can have:
// Windows locks are mandatory, and a lock on the contents would keep readers
// out, this game's own ReadCurrent among them.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr std::chrono::milliseconds kHolderRetry{10};

// Whether another holds the file for now: a game in the middle of its save
// holds the lock, and a backup or sync tool may have the file open with no
// sharing for a moment.
bool HeldByAnother(DWORD error) {
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ||
         error == ERROR_SHARING_VIOLATION;
}

// Tries `step` (which gives an error code) until it succeeds, fails for
// another reason, or kHolderTimeout has passed while another held the file:
// a holder that never lets go costs a bounded wait, never a hang.
template <typename Step>
DWORD WhileHeldByAnother(Step step) {
  const Clock::time_point deadline = Clock::now() + WindowsScoreFile::kHolderTimeout;
  for (;;) {
    const DWORD error = step();
    if (!HeldByAnother(error)) return error;
    // ERROR_IO_PENDING is how a lock taken without waiting says "held".
    if (Clock::now() >= deadline) return error == ERROR_IO_PENDING ? ERROR_LOCK_VIOLATION : error;
    Sleep(static_cast<DWORD>(kHolderRetry.count()));
  }
}

// Some network file systems have no byte-range locks; there the game goes on
// without one, as a single game needs none (as on POSIX).
bool LocksUnsupported(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// Takes the lock on `file`; the error code when it cannot, ERROR_SUCCESS too
// where the file system has no locks.
DWORD Lock(HANDLE file) {
  const DWORD error = WhileHeldByAnother([file] {
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    const bool locked =
        LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where);
    return locked ? ERROR_SUCCESS : GetLastError();
  });
  return LocksUnsupported(error) ? ERROR_SUCCESS : error;
}

// Opens the file, waiting while another program has it open with no sharing.
FileHandle Open(DWORD access, DWORD disposition, DWORD& error) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  error = WhileHeldByAnother([&] {
    handle = CreateFileW(WindowsScoreFile::kName, access, kShareReadWrite, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  });
  return FileHandle(handle);
}

DWORD WriteAll(HANDLE file, std::string_view bytes) {
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return GetLastError();
  }
  // A short write on a file means the medium is full.
  return written == bytes.size() ? ERROR_SUCCESS : ERROR_DISK_FULL;
}

// Makes sure the file has room for `length` bytes before the first old byte
// changes: the bytes beyond the old end are stored first, as blanks, which end
// the old first item where the old end did. A full disk then fails the save
// with the old line still whole.
DWORD MakeRoom(HANDLE file, std::size_t length) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return GetLastError();
  const auto old_length = static_cast<std::size_t>(size.QuadPart);
  if (old_length >= length) return ERROR_SUCCESS;
  if (SetFilePointer(file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
    return GetLastError();
  }
  return WriteAll(file, std::string(length - old_length, ' '));
}

// The file as opened for writing, locked until it is closed.
//
// The line is written in place rather than into a new version renamed over
// the file: Windows renames over a file only when no handle is open on it,
// and the lock is one (ReplaceFileW works around that in steps, between which
// the name is missing, which a game opening the file then would take for no
// file at all). The line goes over the old contents, once there is room for
// it, before they are cut to its length.
class WindowsOpenScoreFile : public store::OpenScoreFile {
 public:
  explicit WindowsOpenScoreFile(FileHandle locked) : locked_(std::move(locked)) {}

  bool ReadCurrent(store::FirstItemScanner& scanner) override {
    return WindowsScoreFile().Read(scanner);
  }

  std::optional<console::Text> WriteAndClose(const console::Text& line) override {
    const HANDLE file = locked_.Get();
    DWORD error = MakeRoom(file, line.size());
    if (error == ERROR_SUCCESS &&
        SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
      error = GetLastError();
    }
    if (error == ERROR_SUCCESS) error = WriteAll(file, line);
    if (error == ERROR_SUCCESS && !SetEndOfFile(file)) error = GetLastError();
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
    // Closing the handle releases the lock for the next game.
    const DWORD close_error = locked_.Close();
    if (error == ERROR_SUCCESS) error = close_error;
    if (error == ERROR_SUCCESS) return std::nullopt;
    return FailureMessage(error, store::FileStep::kWriting);
  }

 private:
  FileHandle locked_;
};

}  // namespace

bool WindowsScoreFile::Read(store::FirstItemScanner& scanner) {
  DWORD error = ERROR_SUCCESS;
  FileHandle file = Open(GENERIC_READ, OPEN_EXISTING, error);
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
  // Opening decides the failures of opening (a read-only file, a directory of
  // that name, a missing directory) and makes a missing file; nothing is
  // written yet, so a failure leaves the old contents.
  DWORD error = ERROR_SUCCESS;
  FileHandle file = Open(GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, error);
  if (!file.IsOpen()) return {nullptr, FailureMessage(error, store::FileStep::kOpening)};
  if (error = Lock(file.Get()); error != ERROR_SUCCESS) {
    return {nullptr, FailureMessage(error, store::FileStep::kOpening)};
  }
  return {std::make_unique<WindowsOpenScoreFile>(std::move(file)), {}};
}

}  // namespace tavrin::platform
