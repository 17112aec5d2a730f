#include "platform/posix/posix_score_file.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/failure_message.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "platform/posix/file_lock.hpp"
#include "platform/posix/file_place.hpp"
#include "platform/posix/lock_file.hpp"
#include "platform/posix/replacement_file.hpp"

namespace tavrin::platform {

namespace {

// Neither step may wait: a FIFO under the file's name opens and reads at once,
// and a pipe that nobody drains refuses the write instead of holding the game.
// Neither may make a terminal the process's controlling one.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
// No O_TRUNC: the old contents stay until the new line is stored. The opening
// is still the one that decides the failures of opening (read-only file,
// directory of that name, missing directory).
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
// Less the umask; none for others, who could otherwise open the file and hold
// a lock on it that keeps every save back. Under the usual umask the group
// may still read it, and the games then lock the file's lock file instead.
constexpr mode_t kNewFileMode = 0660;

constexpr std::size_t kReadChunk = 4096;
// The game writes a few bytes; a file longer than this was not written by it,
// and is read the careful way.
constexpr std::size_t kLineAtMost = 64;

// How long a game waits for another one's save. A save holds the file for a
// few milliseconds, so even a crowd of games ending at once gets through well
// within it; only a holder that is stuck makes a game wait this long.
constexpr std::chrono::seconds kLockBound{3};

bool CannotSync(int error) {
  return error == EINVAL || error == EROFS || error == ENOTSUP;
}

// Opens the file at `place`; gives the errno value when it is not open. A
// terminal is never the score file: reading it would take the player's keys and
// writing it would write on the screen, so it goes unread and unwritten, as a
// device that is not there for the game.
FileDescriptor OpenAtPlace(const FilePlace& place, int flags, int& error) {
  FileDescriptor file = FileDescriptor::OpenAt(place.directory.Get(), place.name.c_str(),
                                               flags | O_NOFOLLOW, kNewFileMode);
  error = file.IsOpen() ? 0 : errno;
  if (file.IsOpen() && ::isatty(file.Get())) {
    error = ENXIO;
    return FileDescriptor();
  }
  return file;
}

// Feeds the open file from where it stands to `scanner` until the scanner needs
// no more or the file ends.
bool ReadThrough(const FileDescriptor& file, store::FirstItemScanner& scanner) {
  std::array<char, kReadChunk> chunk{};
  while (scanner.NeedsMore()) {
    const ssize_t got = ::read(file.Get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    scanner.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
  }
  return true;
}

// The whole of a regular file from its start, without moving its offset;
// nothing when it cannot be read or is longer than any line the game writes.
std::optional<std::string> WholeShortFile(const FileDescriptor& file) {
  std::array<char, kLineAtMost + 1> buffer{};
  std::size_t taken = 0;
  while (taken < buffer.size()) {
    const ssize_t got = ::pread(file.Get(), buffer.data() + taken, buffer.size() - taken,
                                static_cast<off_t>(taken));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return std::string(buffer.data(), taken);
    taken += static_cast<std::size_t>(got);
  }
  return std::nullopt;
}

// What a read without the lock can trust: a line as the game writes it, read
// the same twice. A save that replaces the file never changes the one open
// here; a save written in place may be caught in the middle, and then the two
// reads differ or the first does not end in the line end.
std::optional<std::string> SettledContents(const FileDescriptor& file) {
  std::optional<std::string> first = WholeShortFile(file);
  if (!first || !first->ends_with("\r\n")) return std::nullopt;
  if (WholeShortFile(file) != first) return std::nullopt;
  return first;
}

// The file as opened for writing, and held against other games' openings
// until this one is released; how the line is stored depends on what the name
// turned out to be.
class PosixOpenScoreFile : public store::OpenScoreFile {
 public:
  PosixOpenScoreFile(FilePlace place, FileDescriptor lock_file, FileDescriptor file,
                     const struct stat& status, bool held)
      : place_(std::move(place)),
        lock_file_(std::move(lock_file)),
        file_(std::move(file)),
        status_(status),
        held_(held) {}

  // Other games write only while they hold the file, and the name was checked
  // to lead to the held file once it was held, so a fresh opening reads what
  // this one would overwrite.
  bool ReadCurrent(store::FirstItemScanner& scanner) override {
    int error = 0;
    FileDescriptor reading = OpenAtPlace(place_, kReadFlags, error);
    if (!reading.IsOpen()) return false;
    return ReadThrough(reading, scanner) && reading.Close() == 0;
  }

  std::optional<console::Text> WriteAndClose(const console::Text& line) override {
    if (!S_ISREG(status_.st_mode)) return WriteToDevice(line);
    std::optional<ReplacementFile> replacement = ReplacementFile::Beside(
        place_, file_.Get(), status_,
        held_ ? ReplacementFile::TwinName::kFixed : ReplacementFile::TwinName::kUnique);
    if (!replacement) return WriteInPlace(line);
    std::optional<console::Text> failure = replacement->Commit(line);
    // A twin left over goes while the file is still held: the next holder
    // makes its own under the same name.
    replacement.reset();
    // Nothing was written through the original descriptor, so its close has
    // nothing left to report.
    file_.Close();
    return failure;
  }

 private:
  // When no twin can be made beside the file, the line is written over the old
  // contents before they are cut to its length. Before the first old byte
  // changes, the room for the whole line is made sure of: the file-size limit
  // must allow it, and the bytes beyond the old end are stored first, as
  // blanks, which end the first item where the old end did. A full medium or a
  // limit then fails the save with the old line still whole; only the pwrite
  // over blocks that already hold the file's bytes can follow.
  // A game that reads meanwhile may catch the line half-written: its two reads
  // then differ, and it waits for the file before it reads again.
  std::optional<console::Text> WriteInPlace(const console::Text& line) {
    int error = MakeRoom(line.size());
    if (error == 0) error = file_.WriteAt(line, 0);
    if (error == 0 && ::ftruncate(file_.Get(), static_cast<off_t>(line.size())) != 0) {
      error = errno;
    }
    if (error == 0) error = file_.Sync();
    return Closed(error);
  }

  int MakeRoom(std::size_t length) const {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        length > limit.rlim_cur) {
      return EFBIG;
    }
    struct stat now {};
    if (::fstat(file_.Get(), &now) != 0) return errno;
    const auto old_length = static_cast<std::size_t>(now.st_size);
    if (old_length >= length) return 0;
    const int error =
        file_.WriteAt(std::string(length - old_length, ' '), static_cast<off_t>(old_length));
    // A network file system may tell of a full medium only when the bytes are
    // stored.
    return error == 0 ? file_.Sync() : error;
  }

  // A device takes the line as it is written; one that cannot be synced has
  // nothing to store later.
  std::optional<console::Text> WriteToDevice(const console::Text& line) {
    int error = file_.Write(line);
    if (error == 0) {
      error = file_.Sync();
      if (CannotSync(error)) error = 0;
    }
    return Closed(error);
  }

  // Closes the file whatever happened before, and reports the first failure.
  std::optional<console::Text> Closed(int error) {
    const int close_error = file_.Close();
    if (error == 0) error = close_error;
    if (error == 0) return std::nullopt;
    return FailureMessage(error, store::FileStep::kWriting);
  }

  FilePlace place_;
  // Closed where the file is locked alone; released after the file, as the
  // last of what keeps other games off.
  FileDescriptor lock_file_;
  FileDescriptor file_;
  struct stat status_;
  // False on a file system that offers no locks.
  bool held_;
};

// Takes the save's hold on the open regular `file` at `place` before
// `deadline`: first the lock file's lock where the file's mode calls for one
// (kept in `lock_file`, which may hold it already), then the file's own. Gives
// 0 once held, or LockBefore's failure.
int HoldForSaving(const FilePlace& place, const FileDescriptor& file, const struct stat& status,
                  FileDescriptor& lock_file, std::chrono::steady_clock::time_point deadline) {
  if (!lock_file.IsOpen()) {
    lock_file = OpenLockFile(place, status);
    if (lock_file.IsOpen()) {
      const int error = LockBefore(lock_file.Get(), LockKind::kExclusive, deadline);
      // Held by another game for longer than any save takes.
      if (error == EWOULDBLOCK) return error;
      // A lock file that cannot be locked at all is no use; the file alone is.
      if (error != 0) lock_file = FileDescriptor();
    }
  }
  // The file itself as well: a game of an older version locks only the file,
  // and its save, a matter of milliseconds, is waited for.
  const int error = LockBefore(file.Get(), LockKind::kExclusive, deadline);
  // No save holds the file this long, and every game that locks as this one
  // does is kept off by the lock file: the holder is one of the file's
  // readers, and the save goes on without the file's own lock.
  if (error == EWOULDBLOCK && lock_file.IsOpen()) return 0;
  return error;
}

}  // namespace

// A lock held elsewhere (a stuck save, a backup, an operator's flock) costs
// nothing while the file holds a settled line; only a file caught in the
// middle of a save, or one the game did not write, is read under the lock, and
// a holder that is stuck is read past once the bound is up.
bool PosixScoreFile::Read(store::FirstItemScanner& scanner) {
  FilePlace place;
  if (FindPlace(kName, place) != 0) return false;
  int error = 0;
  FileDescriptor file = OpenAtPlace(place, kReadFlags, error);
  if (!file.IsOpen()) return false;
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return false;
  // A device or a FIFO is read once, as a stream.
  if (S_ISREG(status.st_mode)) {
    if (const std::optional<std::string> settled = SettledContents(file)) {
      scanner.Feed(*settled);
      return file.Close() == 0;
    }
    (void)LockBefore(file.Get(), LockKind::kShared, std::chrono::steady_clock::now() + kLockBound);
  }
  return ReadThrough(file, scanner) && file.Close() == 0;
}

store::Opening PosixScoreFile::OpenForWriting() {
  // The name is followed once; every step after works in the file's own
  // directory.
  FilePlace place;
  if (const int error = FindPlace(kName, place)) {
    return {nullptr, FailureMessage(error, store::FileStep::kOpening)};
  }
  const auto deadline = std::chrono::steady_clock::now() + kLockBound;
  // Once had, held across the openings that follow a replacement: it stays
  // under its name whatever the file is replaced by.
  FileDescriptor lock_file;
  for (;;) {
    int open_error = 0;
    FileDescriptor file = OpenAtPlace(place, kWriteFlags, open_error);
    if (!file.IsOpen()) return {nullptr, FailureMessage(open_error, store::FileStep::kOpening)};
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
      const int error = errno;
      return {nullptr, FailureMessage(error, store::FileStep::kOpening)};
    }
    // A device or a FIFO is written as a stream, where no reader can see half
    // of a file.
    if (!S_ISREG(status.st_mode)) {
      return {std::make_unique<PosixOpenScoreFile>(std::move(place), FileDescriptor(),
                                                   std::move(file), status, false),
              {}};
    }
    const int error = HoldForSaving(place, file, status, lock_file, deadline);
    if (error != 0 && !LocksUnsupported(error)) {
      // Held by another game for longer than any save takes: "Permission denied".
      return {nullptr, FailureMessage(error, store::FileStep::kOpening)};
    }
    if (error == 0) {
      // The save that held the file while this game waited may have put a new
      // file in its place (a game's save replaces the file by a new one under
      // the same name); that one is the file to hold.
      if (::fstat(file.Get(), &status) != 0) {
        const int stat_error = errno;
        return {nullptr, FailureMessage(stat_error, store::FileStep::kOpening)};
      }
      if (!StillNamed(place, status)) {
        if (std::chrono::steady_clock::now() >= deadline) {
          return {nullptr, FailureMessage(EWOULDBLOCK, store::FileStep::kOpening)};
        }
        continue;
      }
    }
    return {std::make_unique<PosixOpenScoreFile>(std::move(place), std::move(lock_file),
                                                 std::move(file), status, error == 0),
            {}};
  }
}

}  // namespace tavrin::platform
