#include "platform/posix/failure_message.hpp"

#include <cerrno>

namespace tavrin::platform {

// errno                                      message
// ENOENT ENOTDIR ELOOP ENAMETOOLONG         Path not found (a directory on the
//                                            way is missing, the working
//                                            directory removed, or the way
//                                            cannot be followed)
// EACCES EPERM EISDIR                        Path/File access error (no write
//                                            permission, an immutable file, a
//                                            directory with the file's name)
// EROFS ETXTBSY EBUSY EAGAIN EWOULDBLOCK     Permission denied (a read-only
//                                            medium, or the file held by another
//                                            process: a running program, a busy
//                                            device, a pipe nobody drains)
// EMFILE ENFILE                              Too many files
// ENOSPC EDQUOT EFBIG                        Disk full (also a short write)
// ENOMEDIUM (Linux)                          Disk not ready
// EMEDIUMTYPE EUCLEAN (Linux)                Disk-media error
// ENXIO ENODEV ESTALE                        Device unavailable (a device without
//                                            a driver, a FIFO without a reader,
//                                            a vanished network file)
// EIO                                        Device I/O error
// anything else                              as the step gives it (UnsortedFailure)
// No errno tells a write fault apart from other device errors, so EIO covers
// both and "Device fault" never arises.
console::Text FailureMessage(int error, store::FileStep step) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return store::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return store::kAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return store::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return store::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return store::kDiskFull;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return store::kDiskNotReady;
#endif
#if defined(EMEDIUMTYPE) && defined(EUCLEAN)
    case EMEDIUMTYPE:
    case EUCLEAN:
      return store::kDiskMediaError;
#endif
    case ENXIO:
    case ENODEV:
    case ESTALE:
      return store::kDeviceUnavailable;
    case EIO:
      return store::kDeviceIoError;
    default:
      return store::UnsortedFailure(step);
  }
}

}  // namespace tavrin::platform
