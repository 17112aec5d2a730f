/*
 * Builds the key presses of a fixed session and plays them through the game without a real
 * terminal. ScriptWriter works out the secrets with its own random source and turns its guesses
 * into keys, so its rounds must come in the order in which the game draws numbers. PlayInMemory
 * feeds those keys in through RecordingTerminal, which keeps a copy of each screen presented. It
 * throws when the script and the game disagree on the number of keys.
 */
#include "reference_session.hpp"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>

#include "console/port/console.hpp"
#include "console/port/terminal_port.hpp"
#include "game/main_program.hpp"
#include "game/random_source.hpp"
#include "state/game_state.hpp"
#include "store/high_score_store.hpp"
#include "store/score_line.hpp"
#include "support/memory_score_file.hpp"

namespace tavrin::bench {
namespace {

constexpr char kEnter = '\r';
constexpr char kBackspaceCode = '\b';
constexpr char kDeleteByte = '\x7f';  // what the Backspace key sends

// How a round of the script is played.
enum class Play : std::uint8_t {
  kSearch,           // halves the range until the number is found or the tries run out
  kSearchAfterSlip,  // the same, after a digit typed by mistake and taken back
  kMissEverything,   // halves the range but steps around the number: the round is lost
  kOneMissThenQuit,  // one wrong guess, then Q
};

struct Round {
  int level;
  Play play;
};

// Game 1 visits low, middle and top levels; game 2 is left after one guess.
constexpr Round kFirstGame[] = {
    {1, Play::kSearchAfterSlip}, {1, Play::kMissEverything}, {3, Play::kSearch}, {5, Play::kSearch},
    {10, Play::kSearch},         {2, Play::kSearch},         {7, Play::kSearch}, {4, Play::kSearch},
    {9, Play::kSearch},          {6, Play::kSearch},
};
constexpr Round kSecondGame = {10, Play::kOneMissThenQuit};

// One writer plays both games, so the random sequence runs on from the last round of the first
// into the second.
class ScriptWriter {
 public:
  // Zero is also the clock value PlayInMemory passes to Run; another seed here could give secrets
  // that differ from the game's.
  ScriptWriter() { random_.SeedRandom(0.0); }

  // Backspace is the one key whose sent byte differs from its code: a terminal sends DEL, the game
  // reads BS.
  void Key(char code, Step step, std::string what) {
    const char sent = code == kBackspaceCode ? kDeleteByte : code;
    keys_.push_back({std::string(1, sent), code, step, std::move(what)});
  }

  void Digits(int value, Step step) {
    for (const char digit : std::to_string(value)) {
      Key(digit, step, std::string("digit ") + digit);
    }
  }

  // Plays one round; true when it ended the game.
  bool PlayRound(const Round& round) {
    Digits(round.level, Step::kLevelDigit);
    Key(kEnter, Step::kLevelEnter, "enter level " + std::to_string(round.level));
    state::GameState state;
    state.Range = static_cast<float>(round.level * 50);
    game::PickNumber(state, random_);
    const int secret = static_cast<int>(state.Secret);
    const int range = round.level * 50;
    // Integer division: level 5 gives 2 + 6 = 8 tries for 250 numbers. Level 3 gives 1 + 6 = 7 for
    // 150, where halving may need 8, so a search can end as a lost round.
    const int max_try = round.level / 2 + 6;

    // The 9 is taken back before the first guess is typed, so it does not become part of that
    // guess.
    if (round.play == Play::kSearchAfterSlip) {
      Key('9', Step::kGuessDigit, "digit 9, by mistake");
      Key(kBackspaceCode, Step::kBackspace, "backspace");
    }
    int low = 1;
    int high = range;
    for (int try_no = 1; try_no <= max_try; ++try_no) {
      int guess = (low + high) / 2;
      if (round.play == Play::kMissEverything && guess == secret) {
        // Guesses one above the secret, or one below when the secret is the top of the range: 50
        // of 50 becomes 49.
        guess = secret < range ? secret + 1 : secret - 1;
      }
      Digits(guess, Step::kGuessDigit);
      const std::string said = guess < secret ? "too low" : guess > secret ? "too high" : "right";
      const std::string what = "enter guess " + std::to_string(guess) + ": " + said;
      if (guess == secret) {
        Key(kEnter, Step::kRightGuess, what);
        return false;
      }
      // Tested after the right guess, so a hit on the last try still counts as right.
      if (try_no == max_try) {
        Key(kEnter, Step::kLastWrongGuess, what + ", no try left");
        return false;
      }
      Key(kEnter, Step::kWrongGuess, what);
      if (round.play == Play::kOneMissThenQuit) {
        Key('q', Step::kQuit, "q: the game ends");
        return true;
      }
      // Too low at 125 of 250 moves low to 126; too high there moves high to 124.
      if (guess < secret) {
        low = guess + 1;
      } else {
        high = guess - 1;
      }
      low = std::min(low, high);
    }
    return false;
  }

  std::vector<KeyPress> Take() { return std::move(keys_); }

 private:
  game::RandomSource random_;
  std::vector<KeyPress> keys_;
};

// A terminal whose keys come from the script and which keeps every screen it
// is asked to show.
class RecordingTerminal final : public console::TerminalPort {
 public:
  explicit RecordingTerminal(const std::vector<KeyPress>& script) {
    // Takes the codes, not the sent bytes, because ReadKey hands characters straight to the game.
    for (const KeyPress& key : script) keys_.push_back(key.code);
  }

  void Present(const console::Screen& screen) override { frames_.push_back(screen); }
  console::Text ReadKey() override {
    // Throws instead of blocking when the game asks for more keys than were scripted.
    if (keys_.empty()) throw std::runtime_error("the game waits for a key the script lacks");
    const char key = keys_.front();
    keys_.pop_front();
    return console::Text(1, key);
  }
  console::Text PollKey() override { return {}; }
  void Pause(std::chrono::milliseconds) override {}
  bool IsInteractive() const override { return true; }

  std::size_t KeysLeft() const { return keys_.size(); }
  std::vector<console::Screen> TakeFrames() { return std::move(frames_); }

 private:
  std::deque<char> keys_;
  std::vector<console::Screen> frames_;
};

}  // namespace

const char* StepName(Step step) {
  switch (step) {
    case Step::kTitleAnswer:
      return "title answer";
    case Step::kInstructionsKey:
      return "instructions key";
    case Step::kLevelDigit:
      return "level digit";
    case Step::kLevelEnter:
      return "level enter";
    case Step::kGuessDigit:
      return "guess digit";
    case Step::kBackspace:
      return "backspace";
    case Step::kWrongGuess:
      return "wrong guess";
    case Step::kLastWrongGuess:
      return "round lost";
    case Step::kRightGuess:
      return "right guess";
    case Step::kQuit:
      return "quit";
    case Step::kPlayAgain:
      return "play again";
    case Step::kLeave:
      return "leave";
  }
  return "?";
}

std::vector<KeyPress> ReferenceScript() {
  ScriptWriter script;
  script.Key('y', Step::kTitleAnswer, "y: instructions");
  script.Key(' ', Step::kInstructionsKey, "space: the board");
  // No round of the first game quits, so the result is not looked at.
  for (const Round& round : kFirstGame) script.PlayRound(round);
  script.Key('y', Step::kPlayAgain, "y: another game");
  script.PlayRound(kSecondGame);
  script.Key('n', Step::kLeave, "n: farewell");
  return script.Take();
}

SessionFrames PlayInMemory(const std::vector<KeyPress>& script) {
  RecordingTerminal terminal(script);
  console::Screen screen;
  console::Console console(screen, terminal);
  testing::MemoryScoreFile file(store::ScoreLine(kStoredHighScore));
  store::HighScoreStore store(file, console);
  game::MainProgram program(console, store, screens::ResetOffer::kOffered);
  program.Run(0.0f);
  if (terminal.KeysLeft() != 0) throw std::runtime_error("the game ended before the script");

  SessionFrames frames;
  frames.waits = terminal.TakeFrames();
  // Copied after Run has returned, so it holds the screen as the game left it.
  frames.end = screen;
  frames.final_score = program.State().Score;
  frames.file_writes = file.Writes();
  // The game may use up all keys and still present more or fewer screens than it read keys. The
  // benchmark pairs screens with keys by index, so the counts must agree.
  if (frames.waits.size() != script.size()) {
    throw std::runtime_error("the game did not wait once for every key");
  }
  return frames;
}

}  // namespace tavrin::bench
