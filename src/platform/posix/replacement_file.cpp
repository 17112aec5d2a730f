#include "platform/posix/replacement_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/failure_message.hpp"
#include "store/failure_texts.hpp"

namespace tavrin::platform {

namespace {

constexpr mode_t kPermissionBits = 07777;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path of the file itself, following symbolic links; nothing when it cannot
// be found or no longer names the file that is open.
std::optional<std::string> PathOfFile(const char* name, const struct stat& target) {
  std::string path = name;
  struct stat found {};
  if (::lstat(name, &found) != 0) return std::nullopt;
  if (S_ISLNK(found.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name, nullptr),
                                                               &std::free);
    if (!resolved || ::lstat(resolved.get(), &found) != 0) return std::nullopt;
    path = resolved.get();
  }
  if (found.st_dev != target.st_dev || found.st_ino != target.st_ino) return std::nullopt;
  return path;
}

// Makes the twin's file under `new_path`, which gets its unique ending here
// when one is asked for.
FileDescriptor MakeTwin(std::string& new_path, ReplacementFile::TwinName twin_name) {
  if (twin_name == ReplacementFile::TwinName::kUnique) {
    new_path += ".XXXXXX";
    return FileDescriptor(::mkostemp(new_path.data(), O_CLOEXEC));
  }
  // Never through a link or into an existing file: whatever stands under the
  // name is a remnant, and the twin is made anew.
  ::unlink(new_path.c_str());
  return FileDescriptor::Open(
      new_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

}  // namespace

std::optional<ReplacementFile> ReplacementFile::Beside(const char* name, const struct stat& target,
                                                       TwinName twin_name) {
  if (target.st_nlink != 1) return std::nullopt;
  std::optional<std::string> path = PathOfFile(name, target);
  if (!path) return std::nullopt;
  std::string new_path = *path + kSuffix;
  FileDescriptor new_version = MakeTwin(new_path, twin_name);
  if (!new_version.IsOpen()) return std::nullopt;
  std::string directory = DirectoryOf(*path);
  ReplacementFile replacement(std::move(*path), std::move(directory), std::move(new_path),
                              std::move(new_version));
  if (!replacement.TakeOverOwnerAndMode(target)) return std::nullopt;
  return replacement;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : path_(std::move(other.path_)),
      directory_(std::move(other.directory_)),
      new_path_(std::exchange(other.new_path_, {})),
      new_version_(std::move(other.new_version_)) {}

ReplacementFile::~ReplacementFile() {
  if (!new_path_.empty()) ::unlink(new_path_.c_str());
}

bool ReplacementFile::TakeOverOwnerAndMode(const struct stat& target) const {
  const int descriptor = new_version_.Get();
  struct stat made {};
  if (::fstat(descriptor, &made) != 0) return false;
  // The owner first: changing it may clear the set-ID bits again.
  if ((made.st_uid != target.st_uid || made.st_gid != target.st_gid) &&
      ::fchown(descriptor, target.st_uid, target.st_gid) != 0) {
    return false;
  }
  return ::fchmod(descriptor, target.st_mode & kPermissionBits) == 0;
}

std::optional<console::Text> ReplacementFile::Commit(const console::Text& contents) {
  int error = new_version_.Write(contents);
  if (error == 0) error = new_version_.Sync();
  if (error == 0) error = new_version_.Close();
  if (error == 0 && ::rename(new_path_.c_str(), path_.c_str()) != 0) error = errno;
  if (error != 0) return FailureMessage(error, FileStep::kWriting);
  new_path_.clear();
  return SyncDirectory();
}

// The rename is lasting only once the directory is stored as well.
std::optional<console::Text> ReplacementFile::SyncDirectory() const {
  FileDescriptor directory =
      FileDescriptor::Open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be written but not read cannot be synced; the rename
  // is done and nothing more can be made sure of.
  if (!directory.IsOpen()) return std::nullopt;
  const int error = directory.Sync();
  // Some file systems cannot sync a directory at all.
  if (error == 0 || error == EINVAL) return std::nullopt;
  return FailureMessage(error, FileStep::kWriting);
}

}  // namespace tavrin::platform
