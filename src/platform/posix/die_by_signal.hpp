#pragma once

namespace tavrin::platform {

// Ends the process by `signal` with its default action, so that the parent
// sees the same end as it would have without the handlers of the terminal
// layer. Falls back to exit status 128 + signal should the signal not end it.
// Async-signal-safe: a fault's handler ends the process with it too.
[[noreturn]] void DieBySignal(int signal);

}  // namespace tavrin::platform
