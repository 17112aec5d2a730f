#include "platform/posix/replacement_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#if __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <chrono>
#include <random>
#include <string_view>
#include <vector>

#include "platform/posix/failure_message.hpp"

namespace tavrin::platform {

namespace {

constexpr mode_t kPermissionBits = 07777;
constexpr int kTwinFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kTwinMode = 0600;
// Unique endings to try before giving up on a twin; a clash is already rare.
constexpr int kUniqueTries = 100;

// A twin left by a game of this user killed halfway goes; anything else under
// that name (another user's file, a link, a directory) is left alone, and the
// opening below then fails on it.
void RemoveLeftOver(int directory, const std::string& new_name) {
  struct stat found {};
  if (::fstatat(directory, new_name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(found.st_mode) && found.st_uid == ::geteuid()) {
    ::unlinkat(directory, new_name.c_str(), 0);
  }
}

// Makes the twin's file under `new_name`, which gets its unique ending here
// when one is asked for. Never through a link or into an existing file.
FileDescriptor MakeTwin(int directory, std::string& new_name, ReplacementFile::TwinName twin_name) {
  if (twin_name == ReplacementFile::TwinName::kFixed) {
    RemoveLeftOver(directory, new_name);
    return FileDescriptor::OpenAt(directory, new_name.c_str(), kTwinFlags, kTwinMode);
  }
  std::minstd_rand random(static_cast<std::minstd_rand::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid()));
  const std::string base = new_name;
  for (int attempt = 0; attempt < kUniqueTries; ++attempt) {
    new_name = base + "." + std::to_string(random());
    FileDescriptor made =
        FileDescriptor::OpenAt(directory, new_name.c_str(), kTwinFlags, kTwinMode);
    if (made.IsOpen() || errno != EEXIST) return made;
  }
  return FileDescriptor();
}

#if __has_include(<sys/xattr.h>)
// macOS gives the extended attribute calls one more argument, for options.
#ifdef __APPLE__
ssize_t ListNames(int fd, char* names, std::size_t size) {
  return ::flistxattr(fd, names, size, 0);
}
ssize_t GetValue(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size, 0, 0);
}
int SetValue(int fd, const char* name, const void* value, std::size_t size) {
  return ::fsetxattr(fd, name, value, size, 0, 0);
}
#else
ssize_t ListNames(int fd, char* names, std::size_t size) {
  return ::flistxattr(fd, names, size);
}
ssize_t GetValue(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size);
}
int SetValue(int fd, const char* name, const void* value, std::size_t size) {
  return ::fsetxattr(fd, name, value, size, 0);
}
#endif

// What the file's owner gave it besides its mode: its access ACL (kept by
// Linux as this attribute) and the user's own attributes. The rest belongs to
// the system (a security label is the twin's own by the policy).
bool TakenOver(std::string_view name) {
  return name.starts_with("user.") || name == "system.posix_acl_access";
}

// Each call asks for the size first; the attributes may change meanwhile, so
// the second one may find too small a buffer (ERANGE) and go again.
template <typename Call>
std::optional<std::vector<char>> Fetched(Call call) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::vector<char> bytes(static_cast<std::size_t>(size));
    const ssize_t got = call(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

// Copies the attributes that TakenOver names from `original` to `twin`; false
// when one of them could not be copied. A file system without extended
// attributes has none to copy.
bool CopyAttributes(int original, int twin) {
  const std::optional<std::vector<char>> names = Fetched(
      [original](char* names, std::size_t size) { return ListNames(original, names, size); });
  if (!names) return errno == ENOTSUP;
  for (std::size_t at = 0; at < names->size();) {
    const char* name = names->data() + at;
    const std::string_view found(name);
    at += found.size() + 1;
    if (!TakenOver(found)) continue;
    const std::optional<std::vector<char>> value =
        Fetched([original, name](char* value, std::size_t size) {
          return GetValue(original, name, value, size);
        });
    // Removed meanwhile: nothing left to keep.
    if (!value && errno == ENODATA) continue;
    if (!value || SetValue(twin, name, value->data(), value->size()) != 0) return false;
  }
  return true;
}
#else
// No extended attributes here: nothing but the owner and mode to keep.
bool CopyAttributes(int, int) {
  return true;
}
#endif

}  // namespace

std::optional<ReplacementFile> ReplacementFile::Beside(const FilePlace& place, int original,
                                                       const struct stat& target,
                                                       TwinName twin_name) {
  if (target.st_nlink != 1 || !StillNamed(place, target)) return std::nullopt;
  std::string new_name = place.name + kSuffix;
  FileDescriptor new_version = MakeTwin(place.directory.Get(), new_name, twin_name);
  if (!new_version.IsOpen()) return std::nullopt;
  ReplacementFile replacement(place, std::move(new_name), std::move(new_version));
  if (!replacement.TakeOverOwnerAndMode(target) ||
      !CopyAttributes(original, replacement.new_version_.Get())) {
    return std::nullopt;
  }
  return replacement;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : place_(other.place_),
      new_name_(std::exchange(other.new_name_, {})),
      new_version_(std::move(other.new_version_)) {}

ReplacementFile::~ReplacementFile() {
  if (!new_name_.empty()) ::unlinkat(place_.directory.Get(), new_name_.c_str(), 0);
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
  const int directory = place_.directory.Get();
  if (error == 0 && ::renameat(directory, new_name_.c_str(), directory, place_.name.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) return FailureMessage(error, store::FileStep::kWriting);
  new_name_.clear();
  return SyncDirectory();
}

// The rename is lasting only once the directory is stored as well.
std::optional<console::Text> ReplacementFile::SyncDirectory() const {
  // The place's own descriptor may serve lookups only; "." opens the very same
  // directory for reading.
  const FileDescriptor directory =
      FileDescriptor::OpenAt(place_.directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be written but not read cannot be synced; the rename
  // is done and nothing more can be made sure of.
  if (!directory.IsOpen()) return std::nullopt;
  const int error = directory.Sync();
  // Some file systems cannot sync a directory at all.
  if (error == 0 || error == EINVAL) return std::nullopt;
  return FailureMessage(error, store::FileStep::kWriting);
}

}  // namespace tavrin::platform
