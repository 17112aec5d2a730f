/*
 * Holds the fixed wording for failed file steps as plain C strings, shared by whatever includes
 * the header. The texts carry no line end, because StopOnFailure prints its message with PutLine,
 * which ends the line itself.
 */
#pragma once

#include "console/text.hpp"

namespace tavrin::store {

// The texts by which the store reports a failed file step.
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

}  // namespace tavrin::store
