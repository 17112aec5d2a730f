#pragma once

#include "console/text.hpp"

namespace tavrin::platform {

// Which kind of step failed: a failure nothing else explains means, at the
// opening, that the file could not be created, and later, a device failure.
enum class FileStep { kOpening, kWriting };

// The store's message for the errno value `error` of a failed step.
console::Text FailureMessage(int error, FileStep step);

}  // namespace tavrin::platform
