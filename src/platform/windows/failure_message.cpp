#include "platform/windows/failure_message.hpp"

#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {

// error code                                   message
// PATH_NOT_FOUND FILE_NOT_FOUND INVALID_NAME   Path not found (a directory on the
//   BAD_PATHNAME FILENAME_EXCED_RANGE           way is missing, or the way cannot
//   DIRECTORY                                   be followed)
// ACCESS_DENIED                                Path/File access error (a read-only
//                                               file, no write permission, a
//                                               directory with the file's name)
// SHARING_VIOLATION LOCK_VIOLATION             Permission denied (the file held or
//   WRITE_PROTECT                               locked by another process, a
//                                               write-protected medium)
// TOO_MANY_OPEN_FILES                          Too many files
// DISK_FULL HANDLE_DISK_FULL                   Disk full
// NOT_READY                                    Disk not ready
// CRC SECTOR_NOT_FOUND SEEK                    Disk-media error
//   UNRECOGNIZED_MEDIA NOT_DOS_DISK
//   WRONG_DISK
// WRITE_FAULT                                  Device fault
// DEV_NOT_EXIST BAD_NETPATH BAD_UNIT           Device unavailable (a vanished
//   NETNAME_DELETED NETWORK_UNREACHABLE         drive or network share)
//   BAD_NET_NAME
// GEN_FAILURE IO_DEVICE READ_FAULT             Device I/O error
// anything else                                as the step gives it (UnsortedFailure)
console::Text FailureMessage(std::uint32_t error, store::FileStep step) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return store::kPathNotFound;
    case ERROR_ACCESS_DENIED:
      return store::kAccessError;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return store::kPermissionDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return store::kTooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return store::kDiskFull;
    case ERROR_NOT_READY:
      return store::kDiskNotReady;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_SEEK:
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_NOT_DOS_DISK:
    case ERROR_WRONG_DISK:
      return store::kDiskMediaError;
    case ERROR_WRITE_FAULT:
      return store::kDeviceFault;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_UNIT:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_BAD_NET_NAME:
      return store::kDeviceUnavailable;
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
      return store::kDeviceIoError;
    default:
      return store::UnsortedFailure(step);
  }
}

}  // namespace tavrin::platform
