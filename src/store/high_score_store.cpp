#include "store/high_score_store.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "console/port/terminal_port.hpp"
#include "store/score_file.hpp"
#include "store/score_line.hpp"
#include "store/score_log.hpp"

namespace tavrin::store {

namespace {

// Long enough that keys already on their way when the failure struck (a human
// reacts to a new line on the screen after about a quarter of a second) are
// discarded with the others; short enough not to be felt as a delay.
constexpr std::chrono::milliseconds kSettleTime{250};

// Writes the line for `value` and lets go of the file before any report of a
// failure, so that nothing stays open while the process ends.
std::optional<console::Text> WriteAndRelease(std::unique_ptr<OpenScoreFile> file, float value) {
  return file->WriteAndClose(ScoreLine(value));
}

// The value of the file's first item; nothing when the file cannot be read or
// ends before its first item.
std::optional<float> ValueRead(FirstItemScanner& scanner, bool read) {
  if (!read) return std::nullopt;
  return scanner.Value();
}

std::optional<float> CurrentValue(OpenScoreFile& file) {
  FirstItemScanner scanner;
  const bool read = file.ReadCurrent(scanner);
  return ValueRead(scanner, read);
}

}  // namespace

void HighScoreStore::LoadHighScore(state::GameState& state) {
  FirstItemScanner scanner;
  const bool read = file_.Read(scanner);
  if (const std::optional<float> value = ValueRead(scanner, read)) {
    state.HiScore = *value;
    return;
  }
  Opening opening = file_.OpenForWriting();
  if (!opening.file) StopOnFailure(opening.failure);
  // Another game starting at the same time may have made the file first, and a
  // score may already have been saved into it.
  if (const std::optional<float> value = CurrentValue(*opening.file)) {
    state.HiScore = *value;
    return;
  }
  state.HiScore = 0;
  if (const auto failure = WriteAndRelease(std::move(opening.file), state.HiScore)) {
    StopOnFailure(*failure);
  }
}

void HighScoreStore::RefreshHighScore(state::GameState& state) {
  FirstItemScanner scanner;
  const bool read = file_.Read(scanner);
  if (const std::optional<float> value = ValueRead(scanner, read)) state.HiScore = *value;
}

SaveOutcome HighScoreStore::SaveHighScore(state::GameState& state,
                                          const std::function<void()>& announce) {
  Opening opening = file_.OpenForWriting();
  if (!opening.file) {
    announce();
    StopOnFailure(opening.failure);
  }
  // A file that cannot be read holds no score, so any score beats it.
  const std::optional<float> current = CurrentValue(*opening.file);
  if (current && !(state.HiScore > *current)) {
    state.HiScore = *current;
    return SaveOutcome::kBeaten;
  }
  announce();
  if (const auto failure = WriteAndRelease(std::move(opening.file), state.HiScore)) {
    StopOnFailure(*failure);
  }
  if (log_ != nullptr) log_->Record({ScoreChange::Kind::kNewHighScore, current, state.HiScore});
  return SaveOutcome::kWritten;
}

void HighScoreStore::ResetHighScore(state::GameState& state) {
  Opening opening = file_.OpenForWriting();
  if (!opening.file) return;
  // Read only for the record: a reset needs no old value of its own.
  const std::optional<float> old_value =
      log_ != nullptr ? CurrentValue(*opening.file) : std::nullopt;
  state.HiScore = 0;
  // A failed reset is passed over: the title screen goes on as after a success.
  if (WriteAndRelease(std::move(opening.file), state.HiScore)) return;
  if (log_ != nullptr) log_->Record({ScoreChange::Kind::kReset, old_value, state.HiScore});
}

void HighScoreStore::StopOnFailure(const console::Text& message) {
  console_.PutLine("");
  console_.PutLine(message);
  if (console_.IsInteractive()) {
    console_.PutLine("");
    console_.PutText("Hit any key to return to system");
    console_.Pause(kSettleTime);
    while (!console_.PollKey().empty()) {
    }
    console_.ReadKey();
    console_.PutLine("");
  }
  throw console::ProgramEnd{0, 0};
}

}  // namespace tavrin::store
