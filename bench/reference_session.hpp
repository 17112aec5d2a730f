#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/render/screen.hpp"

namespace tavrin::bench {

// What a key press does in the reference session; the report groups by it.
enum class Step : std::uint8_t {
  kTitleAnswer,      // "y" at the title: the instructions page
  kInstructionsKey,  // any key on the instructions page: the board
  kLevelDigit,
  kLevelEnter,
  kGuessDigit,
  kBackspace,
  kWrongGuess,      // Enter on a wrong guess that leaves tries: the panel is updated
  kLastWrongGuess,  // Enter on a wrong guess with no try left: the round is lost
  kRightGuess,
  kQuit,       // Q during a guess: the game ends
  kPlayAgain,  // "y" to the play-again question: a fresh board
  kLeave,      // "n" to the play-again question: the farewell and the end
};

const char* StepName(Step step);

struct KeyPress {
  std::string sent;  // the bytes a terminal sends for the key
  char code;         // the character the game reads for it
  Step step;
  std::string what;  // a few words for the report
};

// The high score HISCORE.DAT holds when the session starts. No game of the
// session beats it, so the process writes to nothing but the terminal.
inline constexpr float kStoredHighScore = 1000;

// The reference session, played with the clock at midnight: the title, the
// instructions page, a game of ten rounds (wrong guesses, a Backspace, a round
// lost by too many guesses, rounds won), "y", a second game left with Q, "n".
// The guesses follow the secrets that midnight draws.
std::vector<KeyPress> ReferenceScript();

// The screens of the session played in memory: the screen at every wait for a
// key (one per key press, the title first) and the one handed back at the end.
struct SessionFrames {
  std::vector<console::Screen> waits;
  console::Screen end;
  float final_score = 0;  // of the last game
  int file_writes = 0;    // writes of HISCORE.DAT
};

// Plays `script` with the clock at midnight against HISCORE.DAT in memory.
// Throws std::runtime_error when the script and the game do not keep step.
SessionFrames PlayInMemory(const std::vector<KeyPress>& script);

}  // namespace tavrin::bench
