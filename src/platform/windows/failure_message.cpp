#include "platform/windows/failure_message.hpp"

#include <algorithm>
#include <iterator>

#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {
namespace {

// Codes newer than the toolchain's headers: those of the cloud-file layer
// (OneDrive and other sync clients), a disk quota and a device's hardware.
constexpr DWORD kCloudFileSyncRootMetadataCorrupt = 358;
constexpr DWORD kCloudFileProviderNotRunning = 362;
constexpr DWORD kCloudFileMetadataCorrupt = 363;
constexpr DWORD kFileSystemVirtualizationUnavailable = 369;
constexpr DWORD kCloudFileReadOnlyVolume = 381;
constexpr DWORD kCloudFileNetworkUnavailable = 388;
constexpr DWORD kCloudFileUnsuccessful = 389;
constexpr DWORD kCloudFileInUse = 391;
constexpr DWORD kCloudFileRequestAborted = 393;
constexpr DWORD kCloudFileAccessDenied = 395;
constexpr DWORD kCloudFileRequestCanceled = 398;
constexpr DWORD kCloudFileProviderTerminated = 404;
constexpr DWORD kCloudFileRequestTimeout = 426;
constexpr DWORD kDeviceHardwareError = 483;
constexpr DWORD kDiskQuotaExceeded = 1295;

// error code                                   message
// PATH_NOT_FOUND FILE_NOT_FOUND INVALID_NAME   Path not found (a directory on the
//   BAD_PATHNAME FILENAME_EXCED_RANGE           way is missing, or the way cannot
//   DIRECTORY CANT_RESOLVE_FILENAME             be followed: a link to itself)
// ACCESS_DENIED FILE_READ_ONLY CANT_ACCESS_FILE  Path/File access error (a
//   NETWORK_ACCESS_DENIED CLOUD_FILE_ACCESS_DENIED  read-only file, no write
//                                               permission, a directory with the
//                                               file's name)
// SHARING_VIOLATION LOCK_VIOLATION             Permission denied (the file held or
//   LOCK_FAILED USER_MAPPED_FILE BUSY           locked by another process, a
//   PATH_BUSY DEVICE_IN_USE DRIVE_LOCKED        write-protected or read-only
//   CLOUD_FILE_IN_USE WRITE_PROTECT             medium)
//   CLOUD_FILE_READ_ONLY_VOLUME
// TOO_MANY_OPEN_FILES SHARING_BUFFER_EXCEEDED  Too many files
// DISK_FULL HANDLE_DISK_FULL                   Disk full (also a short write)
//   DISK_QUOTA_EXCEEDED FILE_TOO_LARGE
// NOT_READY NO_MEDIA_IN_DRIVE MEDIA_CHANGED    Disk not ready
// CRC SECTOR_NOT_FOUND SEEK                    Disk-media error
//   UNRECOGNIZED_MEDIA NOT_DOS_DISK WRONG_DISK
//   UNRECOGNIZED_VOLUME FILE_CORRUPT DISK_CORRUPT
// WRITE_FAULT NET_WRITE_FAULT                  Device fault
//   DEVICE_HARDWARE_ERROR
// DEV_NOT_EXIST BAD_NETPATH BAD_UNIT           Device unavailable (a vanished
//   NETNAME_DELETED NETWORK_UNREACHABLE         drive, a network share or host
//   BAD_NET_NAME INVALID_DRIVE REM_NOT_LIST     out of reach, a sync client not
//   NETWORK_BUSY SHARING_PAUSED REQ_NOT_ACCEP   running, a file left in the
//   NO_NET_OR_BAD_PATH NO_NETWORK NOT_CONNECTED cloud while offline)
//   CONNECTION_ABORTED CONNECTION_REFUSED
//   HOST_UNREACHABLE PORT_UNREACHABLE
//   DEVICE_NOT_CONNECTED DEVICE_REMOVED FILE_INVALID
//   FILE_OFFLINE CLOUD_FILE_PROVIDER_NOT_RUNNING
//   CLOUD_FILE_NETWORK_UNAVAILABLE CLOUD_FILE_PROVIDER_TERMINATED
//   FILE_SYSTEM_VIRTUALIZATION_UNAVAILABLE
// GEN_FAILURE IO_DEVICE READ_FAULT             Device I/O error (a device or
//   UNEXP_NET_ERR BAD_NET_RESP SEM_TIMEOUT      network that failed on the way,
//   DISK_OPERATION_FAILED CLOUD_FILE_UNSUCCESSFUL  a sync client's request that
//   CLOUD_FILE_REQUEST_ABORTED                  failed or was dropped)
//   CLOUD_FILE_REQUEST_CANCELED CLOUD_FILE_REQUEST_TIMEOUT
//   CLOUD_FILE_METADATA_CORRUPT CLOUD_FILE_SYNC_ROOT_METADATA_CORRUPT
// anything else                                as the step gives it (UnsortedFailure)
//
// Each code with its text, in the order of the table above; a code not
// there takes the step's (UnsortedFailure).
struct Sorting {
  DWORD error;
  const char* message;
};

constexpr Sorting kSortings[] = {
    {ERROR_PATH_NOT_FOUND, store::kPathNotFound},
    {ERROR_FILE_NOT_FOUND, store::kPathNotFound},
    {ERROR_INVALID_NAME, store::kPathNotFound},
    {ERROR_BAD_PATHNAME, store::kPathNotFound},
    {ERROR_FILENAME_EXCED_RANGE, store::kPathNotFound},
    {ERROR_DIRECTORY, store::kPathNotFound},
    {ERROR_CANT_RESOLVE_FILENAME, store::kPathNotFound},
    {ERROR_ACCESS_DENIED, store::kAccessError},
    {ERROR_FILE_READ_ONLY, store::kAccessError},
    {ERROR_CANT_ACCESS_FILE, store::kAccessError},
    {ERROR_NETWORK_ACCESS_DENIED, store::kAccessError},
    {kCloudFileAccessDenied, store::kAccessError},
    {ERROR_SHARING_VIOLATION, store::kPermissionDenied},
    {ERROR_LOCK_VIOLATION, store::kPermissionDenied},
    {ERROR_LOCK_FAILED, store::kPermissionDenied},
    {ERROR_USER_MAPPED_FILE, store::kPermissionDenied},
    {ERROR_BUSY, store::kPermissionDenied},
    {ERROR_PATH_BUSY, store::kPermissionDenied},
    {ERROR_DEVICE_IN_USE, store::kPermissionDenied},
    {ERROR_DRIVE_LOCKED, store::kPermissionDenied},
    {kCloudFileInUse, store::kPermissionDenied},
    {ERROR_WRITE_PROTECT, store::kPermissionDenied},
    {kCloudFileReadOnlyVolume, store::kPermissionDenied},
    {ERROR_TOO_MANY_OPEN_FILES, store::kTooManyFiles},
    {ERROR_SHARING_BUFFER_EXCEEDED, store::kTooManyFiles},
    {ERROR_DISK_FULL, store::kDiskFull},
    {ERROR_HANDLE_DISK_FULL, store::kDiskFull},
    {kDiskQuotaExceeded, store::kDiskFull},
    {ERROR_FILE_TOO_LARGE, store::kDiskFull},
    {ERROR_NOT_READY, store::kDiskNotReady},
    {ERROR_NO_MEDIA_IN_DRIVE, store::kDiskNotReady},
    {ERROR_MEDIA_CHANGED, store::kDiskNotReady},
    {ERROR_CRC, store::kDiskMediaError},
    {ERROR_SECTOR_NOT_FOUND, store::kDiskMediaError},
    {ERROR_SEEK, store::kDiskMediaError},
    {ERROR_UNRECOGNIZED_MEDIA, store::kDiskMediaError},
    {ERROR_NOT_DOS_DISK, store::kDiskMediaError},
    {ERROR_WRONG_DISK, store::kDiskMediaError},
    {ERROR_UNRECOGNIZED_VOLUME, store::kDiskMediaError},
    {ERROR_FILE_CORRUPT, store::kDiskMediaError},
    {ERROR_DISK_CORRUPT, store::kDiskMediaError},
    {ERROR_WRITE_FAULT, store::kDeviceFault},
    {ERROR_NET_WRITE_FAULT, store::kDeviceFault},
    {kDeviceHardwareError, store::kDeviceFault},
    {ERROR_DEV_NOT_EXIST, store::kDeviceUnavailable},
    {ERROR_BAD_NETPATH, store::kDeviceUnavailable},
    {ERROR_BAD_UNIT, store::kDeviceUnavailable},
    {ERROR_NETNAME_DELETED, store::kDeviceUnavailable},
    {ERROR_NETWORK_UNREACHABLE, store::kDeviceUnavailable},
    {ERROR_BAD_NET_NAME, store::kDeviceUnavailable},
    {ERROR_INVALID_DRIVE, store::kDeviceUnavailable},
    {ERROR_REM_NOT_LIST, store::kDeviceUnavailable},
    {ERROR_NETWORK_BUSY, store::kDeviceUnavailable},
    {ERROR_SHARING_PAUSED, store::kDeviceUnavailable},
    {ERROR_REQ_NOT_ACCEP, store::kDeviceUnavailable},
    {ERROR_NO_NET_OR_BAD_PATH, store::kDeviceUnavailable},
    {ERROR_NO_NETWORK, store::kDeviceUnavailable},
    {ERROR_NOT_CONNECTED, store::kDeviceUnavailable},
    {ERROR_CONNECTION_ABORTED, store::kDeviceUnavailable},
    {ERROR_CONNECTION_REFUSED, store::kDeviceUnavailable},
    {ERROR_HOST_UNREACHABLE, store::kDeviceUnavailable},
    {ERROR_PORT_UNREACHABLE, store::kDeviceUnavailable},
    {ERROR_DEVICE_NOT_CONNECTED, store::kDeviceUnavailable},
    {ERROR_DEVICE_REMOVED, store::kDeviceUnavailable},
    {ERROR_FILE_INVALID, store::kDeviceUnavailable},
    {ERROR_FILE_OFFLINE, store::kDeviceUnavailable},
    {kCloudFileProviderNotRunning, store::kDeviceUnavailable},
    {kCloudFileNetworkUnavailable, store::kDeviceUnavailable},
    {kCloudFileProviderTerminated, store::kDeviceUnavailable},
    {kFileSystemVirtualizationUnavailable, store::kDeviceUnavailable},
    {ERROR_GEN_FAILURE, store::kDeviceIoError},
    {ERROR_IO_DEVICE, store::kDeviceIoError},
    {ERROR_READ_FAULT, store::kDeviceIoError},
    {ERROR_UNEXP_NET_ERR, store::kDeviceIoError},
    {ERROR_BAD_NET_RESP, store::kDeviceIoError},
    {ERROR_SEM_TIMEOUT, store::kDeviceIoError},
    {ERROR_DISK_OPERATION_FAILED, store::kDeviceIoError},
    {kCloudFileUnsuccessful, store::kDeviceIoError},
    {kCloudFileRequestAborted, store::kDeviceIoError},
    {kCloudFileRequestCanceled, store::kDeviceIoError},
    {kCloudFileRequestTimeout, store::kDeviceIoError},
    {kCloudFileMetadataCorrupt, store::kDeviceIoError},
    {kCloudFileSyncRootMetadataCorrupt, store::kDeviceIoError},
};

}  // namespace

console::Text FailureMessage(std::uint32_t error, store::FileStep step) {
  const auto* found = std::find_if(std::begin(kSortings), std::end(kSortings),
                                   [error](const Sorting& s) { return s.error == error; });
  return found == std::end(kSortings) ? store::UnsortedFailure(step) : found->message;
}

}  // namespace tavrin::platform
