#pragma once

#include <utility>

#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {

// A handle that is closed when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(FileHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  FileHandle& operator=(FileHandle&&) = delete;
  ~FileHandle() { Close(); }

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Get() const { return handle_; }

  // Closes the handle; the error code of the close, ERROR_SUCCESS when it
  // succeeded or there was nothing to close.
  DWORD Close() {
    if (!IsOpen()) return ERROR_SUCCESS;
    const BOOL closed = CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    return closed ? ERROR_SUCCESS : GetLastError();
  }

 private:
  HANDLE handle_;
};

}  // namespace tavrin::platform
