#include "platform/posix/file_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

namespace tavrin::platform {

namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMostLinks = 40;

// Enough to look names up in a directory, also in one that may not be read.
#if defined(O_PATH)
constexpr int kLookUp = O_PATH;
#elif defined(O_SEARCH)
constexpr int kLookUp = O_SEARCH;
#else
constexpr int kLookUp = O_RDONLY;
#endif
constexpr int kDirectoryFlags = kLookUp | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

constexpr std::size_t kLongestTarget = 4096;

bool OthersMayWrite(const struct stat& directory) {
  return (directory.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
}

int TargetOf(int descriptor, const char* name, std::string& target) {
  std::array<char, kLongestTarget + 1> buffer{};
  const ssize_t length = ::readlinkat(descriptor, name, buffer.data(), buffer.size());
  if (length < 0) return errno;
  if (static_cast<std::size_t>(length) > kLongestTarget) return ENAMETOOLONG;
  target.assign(buffer.data(), static_cast<std::size_t>(length));
  return 0;
}

// What one lookup of a name found: nothing, a link with its owner and target
// (read from that same link), or something else, and where the lookup leaves
// a directory open already, that directory.
struct Found {
  bool exists = false;
  struct stat status {};
  std::string target;
  FileDescriptor directory;
};

int LookUp(int directory, const std::string& name, Found& found) {
#if defined(O_PATH)
  FileDescriptor named =
      FileDescriptor::OpenAt(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (!named.IsOpen()) return errno == ENOENT ? 0 : errno;
  found.exists = true;
  if (::fstat(named.Get(), &found.status) != 0) return errno;
  if (S_ISLNK(found.status.st_mode)) return TargetOf(named.Get(), "", found.target);
  if (S_ISDIR(found.status.st_mode)) found.directory = std::move(named);
  return 0;
#else
  if (::fstatat(directory, name.c_str(), &found.status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  found.exists = true;
  if (!S_ISLNK(found.status.st_mode)) return 0;
  if (const int error = TargetOf(directory, name.c_str(), found.target)) return error;
  // A link put in its place meanwhile is not the one whose owner was looked at.
  struct stat again {};
  if (::fstatat(directory, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (again.st_dev != found.status.st_dev || again.st_ino != found.status.st_ino ||
      again.st_uid != found.status.st_uid) {
    return EACCES;
  }
  return 0;
#endif
}

// The components of a path; a trailing slash asks for a directory, as ".".
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start && path.substr(start, end - start) != ".") {
      parts.emplace_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  if (parts.empty() || path.back() == '/') parts.emplace_back(".");
  return parts;
}

class Walk {
 public:
  // Moves `directory` to the one holding `path`'s last component, given back
  // in `last` with no link followed through it yet.
  int ToParent(FileDescriptor& directory, std::string_view path, std::string& last) {
    if (path.empty()) return ENOENT;
    if (path.front() == '/') {
      directory = FileDescriptor::Open("/", kDirectoryFlags);
      if (!directory.IsOpen()) return errno;
    }
    std::vector<std::string> parts = Components(path);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      if (const int error = Enter(directory, parts[i])) return error;
    }
    last = std::move(parts.back());
    return 0;
  }

  // Follows links at `name` in `directory` until `name` is no link there;
  // gives what the last lookup found.
  int Through(FileDescriptor& directory, std::string& name, Found& found) {
    for (;;) {
      found = Found{};
      if (name == "." || name == "..") return 0;
      if (const int error = LookUp(directory.Get(), name, found)) return error;
      if (!found.exists || !S_ISLNK(found.status.st_mode)) return 0;
      if (--links_left_ < 0) return ELOOP;
      struct stat holder {};
      if (::fstat(directory.Get(), &holder) != 0) return errno;
      const uid_t owner = found.status.st_uid;
      if (OthersMayWrite(holder) && owner != ::geteuid() && owner != holder.st_uid) return EACCES;
      if (const int error = ToParent(directory, found.target, name)) return error;
    }
  }

 private:
  int Enter(FileDescriptor& directory, std::string name) {
    Found found;
    if (const int error = Through(directory, name, found)) return error;
    if (!found.directory.IsOpen()) {
      found.directory = FileDescriptor::OpenAt(directory.Get(), name.c_str(), kDirectoryFlags);
      if (!found.directory.IsOpen()) return errno;
    }
    directory = std::move(found.directory);
    return 0;
  }

  int links_left_ = kMostLinks;
};

}  // namespace

int FindPlace(std::string_view path, FilePlace& place) {
  FileDescriptor directory = FileDescriptor::Open(".", kDirectoryFlags);
  if (!directory.IsOpen()) return errno;
  std::string name;
  Walk walk;
  if (const int error = walk.ToParent(directory, path, name)) return error;
  Found found;
  if (const int error = walk.Through(directory, name, found)) return error;
  place.directory = std::move(directory);
  place.name = std::move(name);
  return 0;
}

bool StillNamed(const FilePlace& place, const struct stat& status) {
  struct stat named {};
  return ::fstatat(place.directory.Get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         named.st_dev == status.st_dev && named.st_ino == status.st_ino;
}

}  // namespace tavrin::platform
