#pragma once

#include "console/text/text.hpp"
#include "store/failure_texts.hpp"

namespace tavrin::platform {

// The store's message for the errno value `error` of a failed step.
console::Text FailureMessage(int error, store::FileStep step);

}  // namespace tavrin::platform
