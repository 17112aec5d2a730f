#pragma once

#include <cstdint>

#include "console/text.hpp"

namespace tavrin::platform {

enum class FileStep { kOpening, kWriting };

// The store's message for the Windows error code `error` (a GetLastError
// value) of a failed file step.
console::Text FailureMessage(std::uint32_t error, FileStep step);

}  // namespace tavrin::platform
