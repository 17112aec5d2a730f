#include "platform/windows/failure_message.hpp"

#include <gtest/gtest.h>

#include "platform/windows/windows_api.hpp"
#include "store/failure_texts.hpp"

namespace tavrin::platform {
namespace {

using store::FileStep;

struct Case {
  DWORD error;
  FileStep step;
  const char* message;
};

TEST(FailureMessageTest, WindowsErrorsGiveTheStoresMessages) {
  const Case cases[] = {
      {ERROR_PATH_NOT_FOUND, FileStep::kOpening, store::kPathNotFound},
      {ERROR_ACCESS_DENIED, FileStep::kOpening, store::kAccessError},
      {ERROR_SHARING_VIOLATION, FileStep::kOpening, store::kPermissionDenied},
      {ERROR_LOCK_VIOLATION, FileStep::kOpening, store::kPermissionDenied},
      {ERROR_WRITE_PROTECT, FileStep::kWriting, store::kPermissionDenied},
      {ERROR_TOO_MANY_OPEN_FILES, FileStep::kOpening, store::kTooManyFiles},
      {ERROR_DISK_FULL, FileStep::kWriting, store::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, FileStep::kWriting, store::kDiskFull},
      {ERROR_NOT_READY, FileStep::kOpening, store::kDiskNotReady},
      {ERROR_CRC, FileStep::kWriting, store::kDiskMediaError},
      {ERROR_WRITE_FAULT, FileStep::kWriting, store::kDeviceFault},
      {ERROR_BAD_NETPATH, FileStep::kOpening, store::kDeviceUnavailable},
      {ERROR_GEN_FAILURE, FileStep::kWriting, store::kDeviceIoError},
      // A code of no condition: the file cannot be made, or the device failed.
      {ERROR_INVALID_PARAMETER, FileStep::kOpening, store::kTooManyFiles},
      {ERROR_INVALID_PARAMETER, FileStep::kWriting, store::kDeviceIoError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureMessage(c.error, c.step), c.message) << "error " << c.error;
  }
}

}  // namespace
}  // namespace tavrin::platform
