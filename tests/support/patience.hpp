#pragma once

#include <chrono>

namespace tavrin::testing {

// How long a test waits for what it expects before it gives up. Every wait
// polls for the expected state and returns as soon as it holds, so a generous
// bound costs nothing when all is well; it only has to outlast a machine
// loaded by the whole suite running in parallel on two cores.
inline constexpr std::chrono::seconds kPatience{10};

}  // namespace tavrin::testing
