/*
 * Checks the one-line text that ScoreLogMessage builds from a score change and its witness,
 * comparing whole strings, so the order of the fields, the spacing and the number format are all
 * fixed here.
 */
#include "platform/posix/syslog_score_log.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavrin::platform {
namespace {

using Kind = store::ScoreChange::Kind;

TEST(ScoreLogMessage, NamesTheChangeWhoWhereAndTheFile) {
  const struct {
    store::ScoreChange change;
    // Account, client and file, in that order; an empty client drops the whole "client=" field
    // rather than leaving it blank.
    ScoreWitness witness;
    // Whole numbers carry no decimal point (980.0f gives 980), and a missing old score reads
    // "none". A backslash is itself escaped, as \x5c, so that typed text cannot pass for an
    // escaped control byte.
    std::string message;
  } cases[] = {
      {{Kind::kNewHighScore, 980.0f, 1000},
       {"tavrin", "192.0.2.7", "/var/lib/tavrin/scores/HISCORE.DAT"},
       "new high score: account=tavrin client=192.0.2.7 old=980 new=1000 "
       "file=/var/lib/tavrin/scores/HISCORE.DAT"},
      {{Kind::kReset, 1000.0f, 0},
       {"ann", "", "/home/ann/HISCORE.DAT"},
       "high score reset: account=ann old=1000 new=0 file=/home/ann/HISCORE.DAT"},
      {{Kind::kNewHighScore, std::nullopt, 12},
       {"ann", "", "/x/HISCORE.DAT"},
       "new high score: account=ann old=none new=12 file=/x/HISCORE.DAT"},
      {{Kind::kNewHighScore, -5.0f, 1.5f},
       {"1001", "::1", "/x/HISCORE.DAT"},
       "new high score: account=1001 client=::1 old=-5 new=1.5 file=/x/HISCORE.DAT"},
      // Nothing a field holds ends the line or forges another field.
      {{Kind::kReset, 7.0f, 0},
       {"a\nb", "1.2.3.4\r", "/tmp/x\n<13>forged\\\x1b[2J\x7f/HISCORE.DAT"},
       "high score reset: account=a\\x0ab client=1.2.3.4\\x0d old=7 new=0 "
       "file=/tmp/x\\x0a<13>forged\\x5c\\x1b[2J\\x7f/HISCORE.DAT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScoreLogMessage(c.change, c.witness), c.message);
  }
}

}  // namespace
}  // namespace tavrin::platform
