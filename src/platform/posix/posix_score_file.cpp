#include "platform/posix/posix_score_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/posix/failure_message.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "platform/posix/replacement_file.hpp"
#include "store/failure_texts.hpp"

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
constexpr mode_t kNewFileMode = 0666;  // less the umask

constexpr std::size_t kReadChunk = 4096;

bool CannotSync(int error) {
  return error == EINVAL || error == EROFS || error == ENOTSUP;
}

// The file as opened for writing; how the line is stored depends on what the
// name turned out to be.
class PosixOpenScoreFile : public store::OpenScoreFile {
 public:
  PosixOpenScoreFile(FileDescriptor file, bool is_device,
                     std::optional<ReplacementFile> replacement)
      : file_(std::move(file)), is_device_(is_device), replacement_(std::move(replacement)) {}

  bool ReadCurrent(store::FirstItemScanner& scanner) override {
    return PosixScoreFile().Read(scanner);
  }

  std::optional<console::Text> WriteAndClose(const console::Text& line) override {
    if (replacement_) return Replace(line);
    return is_device_ ? WriteToDevice(line) : WriteInPlace(line);
  }

 private:
  std::optional<console::Text> Replace(const console::Text& line) {
    std::optional<console::Text> failure = replacement_->Commit(line);
    replacement_.reset();
    // Nothing was written through the original descriptor, so its close has
    // nothing left to report.
    file_.Close();
    return failure;
  }

  // When no twin can be made beside the file, the line is written over the old
  // contents before they are cut to its length: at every moment the file begins
  // with a whole line, which ends its first item, whatever old bytes follow.
  std::optional<console::Text> WriteInPlace(const console::Text& line) {
    int error = file_.WriteAt(line, 0);
    if (error == 0 && ::ftruncate(file_.Get(), static_cast<off_t>(line.size())) != 0) {
      error = errno;
    }
    if (error == 0) error = file_.Sync();
    return Closed(error);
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
    return FailureMessage(error, FileStep::kWriting);
  }

  FileDescriptor file_;
  bool is_device_;
  std::optional<ReplacementFile> replacement_;
};

}  // namespace

bool PosixScoreFile::Read(store::FirstItemScanner& scanner) {
  FileDescriptor file = FileDescriptor::Open(kName, kReadFlags);
  if (!file.IsOpen()) return false;
  std::array<char, kReadChunk> chunk{};
  while (scanner.NeedsMore()) {
    const ssize_t got = ::read(file.Get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    scanner.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
  }
  return file.Close() == 0;
}

store::Opening PosixScoreFile::OpenForWriting() {
  FileDescriptor file = FileDescriptor::Open(kName, kWriteFlags, kNewFileMode);
  if (!file.IsOpen()) return {nullptr, FailureMessage(errno, FileStep::kOpening)};
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) {
    const int error = errno;
    return {nullptr, FailureMessage(error, FileStep::kOpening)};
  }
  const bool is_device = !S_ISREG(status.st_mode);
  std::optional<ReplacementFile> replacement =
      is_device ? std::optional<ReplacementFile>() : ReplacementFile::Beside(kName, status);
  return {std::make_unique<PosixOpenScoreFile>(std::move(file), is_device, std::move(replacement)),
          {}};
}

}  // namespace tavrin::platform
