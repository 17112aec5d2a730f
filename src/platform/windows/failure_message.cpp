#include "platform/windows/failure_message.hpp"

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

}  // namespace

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
console::Text FailureMessage(std::uint32_t error, store::FileStep step) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return store::kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_READ_ONLY:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_NETWORK_ACCESS_DENIED:
    case kCloudFileAccessDenied:
      return store::kAccessError;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_LOCK_FAILED:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_BUSY:
    case ERROR_PATH_BUSY:
    case ERROR_DEVICE_IN_USE:
    case ERROR_DRIVE_LOCKED:
    case kCloudFileInUse:
    case ERROR_WRITE_PROTECT:
    case kCloudFileReadOnlyVolume:
      return store::kPermissionDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_SHARING_BUFFER_EXCEEDED:
      return store::kTooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return store::kDiskFull;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_MEDIA_CHANGED:
      return store::kDiskNotReady;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_SEEK:
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_NOT_DOS_DISK:
    case ERROR_WRONG_DISK:
    case ERROR_UNRECOGNIZED_VOLUME:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
      return store::kDiskMediaError;
    case ERROR_WRITE_FAULT:
    case ERROR_NET_WRITE_FAULT:
    case kDeviceHardwareError:
      return store::kDeviceFault;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_UNIT:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_REM_NOT_LIST:
    case ERROR_NETWORK_BUSY:
    case ERROR_SHARING_PAUSED:
    case ERROR_REQ_NOT_ACCEP:
    case ERROR_NO_NET_OR_BAD_PATH:
    case ERROR_NO_NETWORK:
    case ERROR_NOT_CONNECTED:
    case ERROR_CONNECTION_ABORTED:
    case ERROR_CONNECTION_REFUSED:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_PORT_UNREACHABLE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_FILE_INVALID:
    case ERROR_FILE_OFFLINE:
    case kCloudFileProviderNotRunning:
    case kCloudFileNetworkUnavailable:
    case kCloudFileProviderTerminated:
    case kFileSystemVirtualizationUnavailable:
      return store::kDeviceUnavailable;
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_BAD_NET_RESP:
    case ERROR_SEM_TIMEOUT:
    case ERROR_DISK_OPERATION_FAILED:
    case kCloudFileUnsuccessful:
    case kCloudFileRequestAborted:
    case kCloudFileRequestCanceled:
    case kCloudFileRequestTimeout:
    case kCloudFileMetadataCorrupt:
    case kCloudFileSyncRootMetadataCorrupt:
      return store::kDeviceIoError;
    default:
      return store::UnsortedFailure(step);
  }
}

}  // namespace tavrin::platform
