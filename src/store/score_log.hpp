#pragma once

#include <optional>

namespace tavrin::store {

// A change of the high score that the store wrote into the file.
struct ScoreChange {
  enum class Kind { kNewHighScore, kReset };
  Kind kind = Kind::kNewHighScore;
  // What the file held before; nothing when it held no readable score.
  std::optional<float> old_value;
  float new_value = 0;

  friend bool operator==(const ScoreChange&, const ScoreChange&) = default;
};

// Where a host keeps a record of who set or reset the high score. Recording
// must neither fail nor make the game wait: a record that cannot be kept is
// dropped.
class ScoreLog {
 public:
  virtual ~ScoreLog() = default;
  virtual void Record(const ScoreChange& change) noexcept = 0;
};

}  // namespace tavrin::store
