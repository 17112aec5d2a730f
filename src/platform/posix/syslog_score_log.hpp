#pragma once

#include <string>
#include <string_view>

#include "store/score_log.hpp"

namespace tavrin::platform {

// Who changed the high score, from where, and in which file: what a host
// needs to tell the players' scores apart.
struct ScoreWitness {
  std::string account;
  // The client's address, from SSH_CONNECTION; empty for a game started here.
  std::string client;
  std::string file;
};

// The message of the log line for `change`: every field after its name,
// control characters and backslashes written as \xHH, so that no field can
// end the line or pass for another.
std::string ScoreLogMessage(const store::ScoreChange& change, const ScoreWitness& witness);

// The records as lines of the system log (facility user, priority notice),
// each sent as one datagram to /dev/log without waiting: a log that is
// missing, full or refuses loses the line and the game goes on.
class SyslogScoreLog : public store::ScoreLog {
 public:
  void Record(const store::ScoreChange& change) noexcept override;
};

}  // namespace tavrin::platform
