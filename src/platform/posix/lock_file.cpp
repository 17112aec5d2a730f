#include "platform/posix/lock_file.hpp"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tavrin::platform {

namespace {

// Read and write access both: only those who may write it can open it. Never
// through a link, and no open that could wait or take a terminal.
constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
// Until its own mode is set, the file is its maker's alone.
constexpr mode_t kMakingMode = 0600;

bool ReadableNotWritable(mode_t mode, mode_t read, mode_t write) {
  return (mode & read) != 0 && (mode & write) == 0;
}

bool CallsForLockFile(const struct stat& score) {
  return S_ISREG(score.st_mode) && (ReadableNotWritable(score.st_mode, S_IRGRP, S_IWGRP) ||
                                    ReadableNotWritable(score.st_mode, S_IROTH, S_IWOTH));
}

// Its owner, and each class that may write the score, may open it; no class
// gets more than the score gives it, and the score's mere readers get nothing.
mode_t LockFileMode(const struct stat& score) {
  mode_t mode = S_IRUSR | S_IWUSR;
  if ((score.st_mode & S_IWGRP) != 0) mode |= S_IRGRP | S_IWGRP;
  if ((score.st_mode & S_IWOTH) != 0) mode |= S_IROTH | S_IWOTH;
  return mode;
}

// A lock file this game has just made goes to the score's owner and group
// where the game may give them (root may; anyone may give a group they belong
// to), so that the score's writers of that group can open it. Where neither
// can be given, the game's other players fall back to locking the score alone.
void GiveOwnerAndMode(int descriptor, const struct stat& score) {
  if (::fchown(descriptor, score.st_uid, score.st_gid) != 0) {
    (void)::fchown(descriptor, static_cast<uid_t>(-1), score.st_gid);
  }
  (void)::fchmod(descriptor, LockFileMode(score));
}

}  // namespace

FileDescriptor OpenLockFile(const FilePlace& place, const struct stat& score) {
  if (!CallsForLockFile(score)) return FileDescriptor();
  const int directory = place.directory.Get();
  const std::string name = place.name + kLockFileSuffix;
  // Made with O_EXCL, so that only the game that made it sets its owner and
  // mode; two games making it at once, the other opens the one made.
  FileDescriptor lock =
      FileDescriptor::OpenAt(directory, name.c_str(), kOpenFlags | O_CREAT | O_EXCL, kMakingMode);
  const bool made = lock.IsOpen();
  if (!made && errno == EEXIST) lock = FileDescriptor::OpenAt(directory, name.c_str(), kOpenFlags);
  if (!lock.IsOpen()) return FileDescriptor();
  struct stat status {};
  if (::fstat(lock.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return FileDescriptor();
  if (made) GiveOwnerAndMode(lock.Get(), score);
  return lock;
}

}  // namespace tavrin::platform
