#include "store/high_score_store.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "console/terminal_port.hpp"
#include "store/score_file.hpp"
#include "store/score_line.hpp"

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

}  // namespace

void HighScoreStore::LoadHighScore(state::GameState& state) {
  FirstItemScanner scanner;
  if (file_.Read(scanner)) {
    if (const std::optional<float> value = scanner.Value()) {
      state.HiScore = *value;
      return;
    }
  }
  Opening opening = file_.OpenForWriting();
  if (!opening.file) StopOnFailure(opening.failure);
  state.HiScore = 0;
  if (const auto failure = WriteAndRelease(std::move(opening.file), state.HiScore)) {
    StopOnFailure(*failure);
  }
}

void HighScoreStore::SaveHighScore(const state::GameState& state) {
  Opening opening = file_.OpenForWriting();
  if (!opening.file) StopOnFailure(opening.failure);
  if (const auto failure = WriteAndRelease(std::move(opening.file), state.HiScore)) {
    StopOnFailure(*failure);
  }
}

void HighScoreStore::ResetHighScore(state::GameState& state) {
  Opening opening = file_.OpenForWriting();
  if (!opening.file) return;
  state.HiScore = 0;
  // A failed reset is passed over: the title screen goes on as after a success.
  (void)WriteAndRelease(std::move(opening.file), state.HiScore);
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
  throw console::ProcessEnd{0, 0};
}

}  // namespace tavrin::store
