#pragma once

#include "console/text/text.hpp"

namespace tavrin::store {

// The texts by which the store reports a failed file step. Each platform sorts
// the failure codes of its file system into them.
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kAccessError = "Path/File access error";
inline constexpr const char* kPermissionDenied = "Permission denied";
inline constexpr const char* kTooManyFiles = "Too many files";
inline constexpr const char* kDiskFull = "Disk full";
inline constexpr const char* kDiskNotReady = "Disk not ready";
inline constexpr const char* kDiskMediaError = "Disk-media error";
inline constexpr const char* kDeviceFault = "Device fault";
inline constexpr const char* kDeviceUnavailable = "Device unavailable";
inline constexpr const char* kDeviceIoError = "Device I/O error";

// Which kind of step failed, which is all there is to go by for a code that
// fits none of the texts.
enum class FileStep { kOpening, kWriting };

// The text of a failure whose code fits none of the others: at the opening,
// the file could not be created; later, the device failed.
constexpr const char* UnsortedFailure(FileStep step) {
  return step == FileStep::kOpening ? kTooManyFiles : kDeviceIoError;
}

}  // namespace tavrin::store
