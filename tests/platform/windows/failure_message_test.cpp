/*
 * Checks how a Windows error code, together with the file step it came from, becomes one of the
 * store's messages. One test walks a list of cases and compares what FailureMessage gives for each
 * with the store's own constant. The step is part of the question, since the same code can mean
 * different things when opening and when writing.
 */
#include "platform/windows/failure_message.hpp"

#include <gtest/gtest.h>

#include "platform/windows/windows_api.hpp"
#include "store/failure_texts.hpp"

namespace tavrin::platform {
namespace {

using store::FileStep;

// One row of the list: the two arguments of FailureMessage and the message they must give.
struct Case {
  // Written as a bare number in some rows; it is the same kind of code as the named ones.
  DWORD error;
  FileStep step;
  // Taken from the store's constants by name, so a new wording there needs no change here.
  const char* message;
};

TEST(FailureMessageTest, WindowsErrorsGiveTheStoresMessages) {
  // Rows with the same message stand together. ERROR_INVALID_PARAMETER is the one code tried at
  // both steps: kTooManyFiles when opening, kDeviceIoError when writing. Two messages are easily
  // confused: ERROR_ACCESS_DENIED gives kAccessError, while a sharing or lock violation gives
  // kPermissionDenied.
  const Case cases[] = {
      {ERROR_PATH_NOT_FOUND, FileStep::kOpening, store::kPathNotFound},
      // A name that cannot be resolved to a path: a link that leads to itself.
      {1921, FileStep::kOpening, store::kPathNotFound},
      {ERROR_ACCESS_DENIED, FileStep::kOpening, store::kAccessError},
      {ERROR_FILE_READ_ONLY, FileStep::kOpening, store::kAccessError},
      {ERROR_NETWORK_ACCESS_DENIED, FileStep::kOpening, store::kAccessError},
      {ERROR_SHARING_VIOLATION, FileStep::kOpening, store::kPermissionDenied},
      {ERROR_LOCK_VIOLATION, FileStep::kOpening, store::kPermissionDenied},
      {ERROR_USER_MAPPED_FILE, FileStep::kWriting, store::kPermissionDenied},
      {ERROR_WRITE_PROTECT, FileStep::kWriting, store::kPermissionDenied},
      {ERROR_TOO_MANY_OPEN_FILES, FileStep::kOpening, store::kTooManyFiles},
      {ERROR_DISK_FULL, FileStep::kWriting, store::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, FileStep::kWriting, store::kDiskFull},
      {1295, FileStep::kWriting, store::kDiskFull},  // the disk quota
      {ERROR_NOT_READY, FileStep::kOpening, store::kDiskNotReady},
      {ERROR_NO_MEDIA_IN_DRIVE, FileStep::kOpening, store::kDiskNotReady},
      {ERROR_CRC, FileStep::kWriting, store::kDiskMediaError},
      {ERROR_DISK_CORRUPT, FileStep::kWriting, store::kDiskMediaError},
      {ERROR_WRITE_FAULT, FileStep::kWriting, store::kDeviceFault},
      {ERROR_NET_WRITE_FAULT, FileStep::kWriting, store::kDeviceFault},
      {ERROR_BAD_NETPATH, FileStep::kOpening, store::kDeviceUnavailable},
      {ERROR_INVALID_DRIVE, FileStep::kOpening, store::kDeviceUnavailable},
      {ERROR_NO_NETWORK, FileStep::kOpening, store::kDeviceUnavailable},
      {ERROR_CONNECTION_ABORTED, FileStep::kWriting, store::kDeviceUnavailable},
      {ERROR_FILE_OFFLINE, FileStep::kOpening, store::kDeviceUnavailable},
      // OneDrive's sync client not running, and its network gone.
      {362, FileStep::kOpening, store::kDeviceUnavailable},
      {388, FileStep::kOpening, store::kDeviceUnavailable},
      {ERROR_GEN_FAILURE, FileStep::kWriting, store::kDeviceIoError},
      {ERROR_UNEXP_NET_ERR, FileStep::kOpening, store::kDeviceIoError},
      {ERROR_SEM_TIMEOUT, FileStep::kWriting, store::kDeviceIoError},
      // A request of the sync client that failed, or ran out of time.
      {389, FileStep::kOpening, store::kDeviceIoError},
      {426, FileStep::kWriting, store::kDeviceIoError},
      // A code of no condition: the file cannot be made, or the device failed.
      {ERROR_INVALID_PARAMETER, FileStep::kOpening, store::kTooManyFiles},
      {ERROR_INVALID_PARAMETER, FileStep::kWriting, store::kDeviceIoError},
      {ERROR_NOT_SUPPORTED, FileStep::kOpening, store::kTooManyFiles},
  };
  for (const Case& c : cases) {
    // A mismatch does not end the loop, so one run reports every wrong row. The number printed is
    // the code alone; for a code listed at two steps, the expected message tells which row failed.
    EXPECT_EQ(FailureMessage(c.error, c.step), c.message) << "error " << c.error;
  }
}

}  // namespace
}  // namespace tavrin::platform
