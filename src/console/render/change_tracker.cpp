/*
 * Turns the screen model's running counts into what happened since the previous call.
 */
#include "console/render/change_tracker.hpp"

#include <algorithm>

namespace tavrin::console {

ModelChanges ChangeTracker::Take(const Screen& screen) {
  // The cap comes before the narrowing to int, so a huge scroll count cannot overflow.
  const ModelChanges changes{screen.BeepCount() - bells_,
                             static_cast<int>(std::min<std::uint64_t>(
                                 screen.ScrollCount() - scrolls_, Screen::kScrollRows)),
                             screen.ClearCount() != clears_};
  bells_ = screen.BeepCount();
  scrolls_ = screen.ScrollCount();
  clears_ = screen.ClearCount();
  return changes;
}

}  // namespace tavrin::console
