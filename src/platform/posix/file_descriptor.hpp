#pragma once

#include <sys/types.h>

#include <string_view>

namespace tavrin::platform {

// An open POSIX file descriptor that is closed however its owner is left. The
// steps give 0 or the errno value of their failure.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  // Closes the descriptor held before.
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  // open(2), started again when a signal interrupts it; errno tells why the
  // result is not open.
  static FileDescriptor Open(const char* path, int flags, mode_t mode = 0);
  // openat(2): `name` looked up in the open directory `directory`.
  static FileDescriptor OpenAt(int directory, const char* name, int flags, mode_t mode = 0);

  bool IsOpen() const { return descriptor_ >= 0; }
  int Get() const { return descriptor_; }

  // A write that stores fewer bytes than given counts as a full medium, ENOSPC.
  int Write(std::string_view bytes) const;
  int WriteAt(std::string_view bytes, off_t offset) const;
  int Sync() const;
  // Releases the descriptor whatever the outcome; an interrupted close has
  // released it too, so only other failures are given.
  int Close();

 private:
  int descriptor_ = -1;
};

}  // namespace tavrin::platform
