/*
 * Tests how the store loads, saves and resets the high score through an in-memory file, and how it
 * reports failures on the screen. A failure that stops the program surfaces as ProgramEnd, which
 * Stopped turns into the message found on the screen. A save compares the offered score with what
 * the file holds at that moment, and a reset writes without comparing. The tests check the state,
 * the file contents and the count of open files together, since a step that fails midway can
 * change one and not another. The last tests cover the stop report itself, with a terminal that
 * waits for a key and one that does not.
 */
#include "store/high_score_store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/port/console.hpp"
#include "console/port/terminal_port.hpp"
#include "console/render/screen.hpp"
#include "store/failure_texts.hpp"
#include "store/score_line.hpp"
#include "store/score_log.hpp"
#include "support/memory_score_file.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_terminal.hpp"

namespace tavrin::store {
namespace {

using namespace std::string_literals;

constexpr const char* kZeroLine = " 0 \r\n";
constexpr const char* kHitAnyKey = "Hit any key to return to system";

class Store : public ::testing::Test {
 protected:
  // Runs an operation; gives the message it stopped the process with, if any.
  template <typename Operation>
  std::optional<std::string> Stopped(Operation operation) {
    try {
      operation();
    } catch (const console::ProgramEnd& end) {
      EXPECT_EQ(end.exit_status, 0);
      EXPECT_EQ(end.signal, 0);
      return testing::RowUtf8(screen_, 2);
    }
    return std::nullopt;
  }

  std::optional<std::string> Load() {
    return Stopped([this] { store_.LoadHighScore(state_); });
  }
  std::optional<std::string> Save() {
    // The empty callback stands where the game would announce its new high score.
    return Stopped([this] { store_.SaveHighScore(state_, [] {}); });
  }
  std::optional<std::string> Reset() {
    return Stopped([this] { store_.ResetHighScore(state_); });
  }

  testing::MemoryScoreFile file_;
  console::Screen screen_;
  // With false the terminal counts as redirected, so a stop ends without waiting for a key.
  testing::ScriptedTerminal terminal_{"", false};
  console::Console console_{screen_, terminal_};
  HighScoreStore store_{file_, console_};
  state::GameState state_;
};

// `remade` tells whether the load must replace the file with a zero line, as opposed to reading 0
// and leaving the file alone.
struct ReadCase {
  std::string content;
  float hi_score;
  bool remade;
};

TEST_F(Store, LoadReadsTheFirstItemAndRemakesOnlyAnUnreadableFile) {
  // Text such as "abc" reads as 0 and the file is kept, while a file with no item before its end
  // is made anew. Null bytes are skipped, and so is a line feed followed by a carriage return:
  // "1\n\r2" gives 12, but "1\r\n2" gives 1. The byte 0x1a ends the file. 1e39 is too large for a
  // float and gives 0. Some literals are split so that an escape does not swallow the digits after
  // it.
  const ReadCase cases[] = {
      {" 0 \r\n", 0, false},
      {" 1234 \r\n", 1234, false},
      {"1100", 1100, false},
      {"   250   ", 250, false},
      {"77,3", 77, false},
      {"12 34", 12, false},
      {"-5", -5, false},
      {"12abc 7", 12, false},
      {"1.5 \r\n", 1.5f, false},
      {"\t42", 42, false},
      {"abc", 0, false},
      {"\r\n5", 0, false},
      {",5", 0, false},
      {"1\0\0"
       "2\0 "s,
       12, false},
      {"\0\0"s, 0, false},
      {"1\n\r2 \r\n", 12, false},
      {"\n\r7", 7, false},
      {"1\r\n2", 1, false},
      {"12\x1a"
       "34",
       12, false},
      {"1e39", 0, false},
      {std::string(400, '9'), 0, false},
      {"", 0, true},
      {"     ", 0, true},
      {"\x1a"
       "5",
       0, true},
      {"   \x1a"
       "5",
       0, true},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    file_.SetContent(c.content);
    // Differs from the expected scores, so a load that left the state untouched would be noticed.
    state_.HiScore = 99;
    EXPECT_EQ(Load(), std::nullopt);
    EXPECT_EQ(state_.HiScore, c.hi_score);
    EXPECT_EQ(file_.Content(), c.remade ? kZeroLine : c.content);
    EXPECT_EQ(file_.OpenNow(), 0);
  }
}

TEST_F(Store, LoadMakesAMissingOrRefusedFileAnew) {
  state_.HiScore = 99;
  EXPECT_EQ(Load(), std::nullopt);
  EXPECT_EQ(state_.HiScore, 0);
  EXPECT_EQ(file_.Content(), kZeroLine);

  file_.SetContent(" 1100 \r\n");
  // The file exists and holds 1100, but a refused reading is treated like a missing file: the
  // score becomes 0 and the old contents are replaced.
  file_.FailReading();
  state_.HiScore = 99;
  EXPECT_EQ(Load(), std::nullopt);
  EXPECT_EQ(state_.HiScore, 0);
  EXPECT_EQ(file_.Content(), kZeroLine);
}

TEST_F(Store, SaveAndResetWriteOneLine) {
  state_.HiScore = 1100;
  EXPECT_EQ(Save(), std::nullopt);
  EXPECT_EQ(file_.Content(), " 1100 \r\n");
  EXPECT_EQ(Reset(), std::nullopt);
  EXPECT_EQ(state_.HiScore, 0);
  EXPECT_EQ(file_.Content(), kZeroLine);
  EXPECT_EQ(Reset(), std::nullopt);
  EXPECT_EQ(file_.Content(), kZeroLine);
  // One save and two resets; the second reset writes although the file already holds 0.
  EXPECT_EQ(file_.Writes(), 3);
  EXPECT_EQ(file_.OpenNow(), 0);
}

struct OfferCase {
  std::optional<std::string> content;  // what the file holds when the save begins
  float offered;
  SaveOutcome outcome;
  float hi_score_after;
};

// Another game may have saved between this game's start and its end: only a
// score that beats what the file holds now goes in.
TEST_F(Store, SaveWritesOnlyAScoreThatBeatsTheFileAsItIsNow) {
  // A tie does not win: 600 against 600 is beaten. A beaten save also takes the file's score into
  // the state, so 600 against 700 leaves 700. "abc" counts as 0, so 5 beats it and 0 does not. A
  // blank or missing file has no value to beat.
  const OfferCase cases[] = {
      {" 500 \r\n", 600, SaveOutcome::kWritten, 600}, {" 700 \r\n", 600, SaveOutcome::kBeaten, 700},
      {" 600 \r\n", 600, SaveOutcome::kBeaten, 600},  {"-5", 0, SaveOutcome::kWritten, 0},
      {"abc", 5, SaveOutcome::kWritten, 5},           {"abc", 0, SaveOutcome::kBeaten, 0},
      {"   ", 5, SaveOutcome::kWritten, 5},           {std::nullopt, 5, SaveOutcome::kWritten, 5},
  };
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    if (c.content) {
      file_.SetContent(*c.content);
    } else {
      file_.Remove();
    }
    state_.HiScore = c.offered;
    int announced = 0;
    std::optional<SaveOutcome> outcome;
    // Stopped drops the operation's result, so the lambda stores it in `outcome`.
    EXPECT_EQ(Stopped([&] { outcome = store_.SaveHighScore(state_, [&] { ++announced; }); }),
              std::nullopt);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(state_.HiScore, c.hi_score_after);
    const bool written = c.outcome == SaveOutcome::kWritten;
    // A beaten score must not be announced as a new high score.
    EXPECT_EQ(announced, written ? 1 : 0);
    EXPECT_EQ(file_.Content(), written ? ScoreLine(c.offered) : c.content.value_or(""));
    EXPECT_EQ(file_.OpenNow(), 0);
  }
}

// What the game shows about its score stands above the report of a failed save.
TEST_F(Store, SaveAnnouncesBeforeItReportsAFailure) {
  for (const bool opening_fails : {true, false}) {
    SCOPED_TRACE(opening_fails ? "opening" : "writing");
    // File, screen and store are new in each round, so the failure set in one does not carry over
    // and the rows start from the top.
    testing::MemoryScoreFile file(" 500 \r\n");
    if (opening_fails) {
      file.FailOpenForWriting(kPermissionDenied);
    } else {
      file.FailWriting(kDiskFull);
    }
    console::Screen screen;
    console::Console console(screen, terminal_);
    HighScoreStore store(file, console);
    state_.HiScore = 600;
    EXPECT_THROW(store.SaveHighScore(state_, [&] { console.PutLine("announced"); }),
                 console::ProgramEnd);
    // The announcement takes row 1 and leaves the cursor on row 2, so the report goes to row 3.
    // That holds even when the opening fails and the file's score was never compared.
    EXPECT_EQ(testing::RowUtf8(screen, 1), "announced");
    EXPECT_EQ(testing::RowUtf8(screen, 3), opening_fails ? kPermissionDenied : kDiskFull);
    EXPECT_EQ(file.OpenNow(), 0);
  }
}

// Two games started at once on a missing file: the one that comes second to
// making it keeps what the first has saved by then.
TEST_F(Store, LoadKeepsAFileMadeMeanwhile) {
  // The other game's file appears after the first reading has found none and before the store
  // opens it for writing. The load must read again through that opening, take 300 and write
  // nothing.
  file_.WriteBeforeNextOpening(" 300 \r\n");
  EXPECT_EQ(Load(), std::nullopt);
  EXPECT_EQ(state_.HiScore, 300);
  EXPECT_EQ(file_.Content(), " 300 \r\n");
  EXPECT_EQ(file_.Writes(), 0);
  EXPECT_EQ(file_.OpenNow(), 0);
}

// Keeps the changes in the order they were recorded.
class RecordedLog : public ScoreLog {
 public:
  void Record(const ScoreChange& change) noexcept override { changes.push_back(change); }
  std::vector<ScoreChange> changes;
};

// Only what was written is recorded: a save that another game's score beat, a
// load that made the file, and a failed save or reset leave no record.
TEST_F(Store, RecordsEveryNewHighScoreAndResetWritten) {
  using Kind = ScoreChange::Kind;
  // Declared before the store, which is given its address, so the log outlives it.
  RecordedLog log;
  HighScoreStore store(file_, console_, &log);
  file_.Remove();
  store.LoadHighScore(state_);
  state_.HiScore = 600;
  store.SaveHighScore(state_, [] {});
  // Plays another game's save: 700 loses to 900, so nothing is recorded.
  file_.SetContent(" 900 \r\n");
  state_.HiScore = 700;
  store.SaveHighScore(state_, [] {});
  file_.SetContent("   ");
  state_.HiScore = 5;
  store.SaveHighScore(state_, [] {});
  store.ResetHighScore(state_);
  file_.SetContent(" 250 \r\n");
  // The failure stays on for both calls below. The reset swallows it and returns, while the save
  // stops the program although 900 beats 250.
  file_.FailWriting(kDiskFull);
  store.ResetHighScore(state_);
  state_.HiScore = 900;
  EXPECT_THROW(store.SaveHighScore(state_, [] {}), console::ProgramEnd);
  // The middle value is what the file held before the write. The load made the file with 0, so 600
  // replaces 0. The blank file had no value, so the record for 5 has nullopt. The reset then
  // replaces 5.
  const std::vector<ScoreChange> expected = {{Kind::kNewHighScore, 0.0f, 600},
                                             {Kind::kNewHighScore, std::nullopt, 5},
                                             {Kind::kReset, 5.0f, 0}};
  EXPECT_EQ(log.changes, expected);
  EXPECT_EQ(file_.OpenNow(), 0);
}

enum class Operation { kLoad, kSave, kReset };
enum class FailingStep { kOpening, kWriting };

// `stop` is the message the program must end with, or nullopt when the operation has to carry on.
struct FailureCase {
  const char* name;
  Operation operation;
  FailingStep step;
  std::optional<std::string> stop;
  float hi_score_after;  // HiScore is 500 before, 600 before a save

  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class StoreFailure : public Store, public ::testing::WithParamInterface<FailureCase> {};

// The file holds something unreadable, so a load has to make it anew.
TEST_P(StoreFailure, EndsAsTheOperationRequires) {
  const FailureCase& c = GetParam();
  // An empty file forces the load to write; with 500 in it the load would just read, and neither
  // failure would occur.
  const std::string old_content = c.operation == Operation::kLoad ? "" : " 500 \r\n";
  file_.SetContent(old_content);
  if (c.step == FailingStep::kOpening) {
    file_.FailOpenForWriting(kPermissionDenied);
  } else {
    file_.FailWriting(kDiskFull);
  }
  // A save offers a score that beats the file's.
  state_.HiScore = c.operation == Operation::kSave ? 600 : 500;
  const std::optional<std::string> stop = c.operation == Operation::kLoad   ? Load()
                                          : c.operation == Operation::kSave ? Save()
                                                                            : Reset();
  EXPECT_EQ(stop, c.stop);
  EXPECT_EQ(state_.HiScore, c.hi_score_after);
  // A failed write must leave the old contents in place, not a cut or half-written file.
  EXPECT_EQ(file_.Content(), old_content);
  EXPECT_EQ(file_.OpenNow(), 0);
  // An operation that swallows its failure must not print, so the screen has to match a new one.
  if (!stop) {
    EXPECT_EQ(testing::ScreenUtf8(screen_), testing::ScreenUtf8(console::Screen()));
  }
}

// The two steps differ in the score they leave. When the opening fails, a load or reset keeps 500;
// when the writing fails, the score is already 0. A save keeps its 600 either way.
INSTANTIATE_TEST_SUITE_P(
    Steps, StoreFailure,
    ::testing::Values(
        FailureCase{"LoadCannotOpen", Operation::kLoad, FailingStep::kOpening, kPermissionDenied,
                    500},
        FailureCase{"LoadCannotWrite", Operation::kLoad, FailingStep::kWriting, kDiskFull, 0},
        FailureCase{"SaveCannotOpen", Operation::kSave, FailingStep::kOpening, kPermissionDenied,
                    600},
        FailureCase{"SaveCannotWrite", Operation::kSave, FailingStep::kWriting, kDiskFull, 600},
        FailureCase{"ResetCannotOpen", Operation::kReset, FailingStep::kOpening, std::nullopt, 500},
        FailureCase{"ResetCannotWrite", Operation::kReset, FailingStep::kWriting, std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class Report : public ::testing::Test {
 protected:
  // The end-of-game lines leave the cursor at row 20, column 1.
  console::Screen screen_{console::Position{20, 1}};
};

TEST_F(Report, WaitsForAKeyTypedAfterThePrompt) {
  // "ab" is typed before the report and "c" arrives during its pause. None of them may answer the
  // prompt, so the player callback has to supply "x".
  testing::ScriptedTerminal terminal("ab");
  terminal.TypeAtPause("c");
  int prompts_seen = 0;
  terminal.SetPlayer([&](const console::Screen& shown) {
    EXPECT_EQ(testing::RowUtf8(shown, 23), kHitAnyKey);
    // The prompt has 31 characters and starts at column 1, so the cursor waits at column 32.
    EXPECT_EQ(shown.Cursor(), (console::Position{23, 32}));
    ++prompts_seen;
    return std::string("x");
  });
  console::Console console(screen_, terminal);
  testing::MemoryScoreFile file;
  HighScoreStore store(file, console);

  EXPECT_THROW(store.StopOnFailure(kDiskFull), console::ProgramEnd);
  EXPECT_EQ(prompts_seen, 1);
  // The early keys were thrown away, not left for whatever reads the terminal next.
  EXPECT_EQ(terminal.KeysLeft(), 0u);
  EXPECT_GT(terminal.Paused(), std::chrono::milliseconds(0));
  EXPECT_EQ(testing::RowUtf8(screen_, 21), kDiskFull);
  EXPECT_EQ(testing::RowUtf8(screen_, 22), "");
  EXPECT_EQ(testing::RowUtf8(screen_, 23), kHitAnyKey);
  // The line is ended after the key, so later output starts below the prompt.
  EXPECT_EQ(screen_.Cursor(), (console::Position{24, 1}));
}

TEST_F(Report, DoesNotWaitWhenRedirected) {
  testing::ScriptedTerminal terminal("ab", false);
  console::Console console(screen_, terminal);
  testing::MemoryScoreFile file;
  HighScoreStore store(file, console);

  EXPECT_THROW(store.StopOnFailure(kAccessError), console::ProgramEnd);
  // Without a prompt no key is read or discarded, so both stay in the input.
  EXPECT_EQ(terminal.KeysLeft(), 2u);
  EXPECT_EQ(terminal.Paused(), std::chrono::milliseconds(0));
  EXPECT_EQ(testing::RowUtf8(screen_, 21), kAccessError);
  EXPECT_EQ(testing::RowUtf8(screen_, 23), "");
  // The message is the last line written, which leaves the cursor right under row 21.
  EXPECT_EQ(screen_.Cursor(), (console::Position{22, 1}));
}

}  // namespace
}  // namespace tavrin::store
