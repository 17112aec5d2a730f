#pragma once

#include <cstdint>

#include "console/text/text.hpp"
#include "store/failure_texts.hpp"

namespace tavrin::platform {

// The store's message for the Windows error code `error` (a GetLastError
// value) of a failed file step.
console::Text FailureMessage(std::uint32_t error, store::FileStep step);

}  // namespace tavrin::platform
