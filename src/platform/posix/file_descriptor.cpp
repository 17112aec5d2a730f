/*
 * Owns one descriptor, with -1 standing for none, and wraps the system calls on it so that
 * interrupted ones are repeated and failures come back as errno values. Moving passes the
 * ownership on and leaves -1 behind, so a descriptor is closed by one owner only.
 */
#include "platform/posix/file_descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tavrin::platform {

namespace {

// If 4 of 6 bytes were stored the result is ENOSPC, and the other 2 are not tried again.
int WrittenWhole(ssize_t written, std::string_view bytes) {
  if (written < 0) return errno;
  return static_cast<std::size_t>(written) == bytes.size() ? 0 : ENOSPC;
}

}  // namespace

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // A self-move would otherwise close the descriptor and keep -1.
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  // The result is lost here, so a caller who needs to know of a failed close calls Close first.
  Close();
}

FileDescriptor FileDescriptor::Open(const char* path, int flags, mode_t mode) {
  return OpenAt(AT_FDCWD, path, flags, mode);
}

FileDescriptor FileDescriptor::OpenAt(int directory, const char* name, int flags, mode_t mode) {
  int descriptor = -1;
  do {
    descriptor = ::openat(directory, name, flags, mode);
  } while (descriptor < 0 && errno == EINTR);
  return FileDescriptor(descriptor);
}

int FileDescriptor::Write(std::string_view bytes) const {
  ssize_t written = -1;
  do {
    written = ::write(descriptor_, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  return WrittenWhole(written, bytes);
}

// Leaves the file position where it was, so it does not disturb a later Write.
int FileDescriptor::WriteAt(std::string_view bytes, off_t offset) const {
  ssize_t written = -1;
  do {
    written = ::pwrite(descriptor_, bytes.data(), bytes.size(), offset);
  } while (written < 0 && errno == EINTR);
  return WrittenWhole(written, bytes);
}

int FileDescriptor::Sync() const {
  int result = -1;
#ifdef F_FULLFSYNC
  // macOS: fsync hands the data to the drive, whose cache may still lose it;
  // only this reaches the medium. File systems without it fall back to fsync.
  do {
    result = ::fcntl(descriptor_, F_FULLFSYNC);
  } while (result < 0 && errno == EINTR);
  // On any other failure the fsync below decides the result.
  if (result == 0) return 0;
#endif
  do {
    result = ::fsync(descriptor_);
  } while (result < 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

int FileDescriptor::Close() {
  if (descriptor_ < 0) return 0;
  // The member becomes -1 before the call, so a second Close or the destructor cannot close a
  // number the system has since reused.
  const int result = ::close(std::exchange(descriptor_, -1));
  return result == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace tavrin::platform
