// The pure pieces the program runs on every key press: the text of numbers,
// the decoding of what the keyboard sends, and the renderer's diff.

#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "console/keys/key_decoder.hpp"
#include "console/port/console.hpp"
#include "console/port/terminal_port.hpp"
#include "console/render/renderer.hpp"
#include "console/render/screen.hpp"
#include "console/text/number_text.hpp"
#include "screens/board.hpp"
#include "state/game_state.hpp"

namespace tavrin::console {
namespace {

// The panel's values: whole numbers of one to four digits, and -1 after Q.
void BM_FieldTextOfPanelValues(benchmark::State& state) {
  const float values[] = {0, 1, 7, 10, 50, 250, 500, 1100, -1};
  for (auto _ : state) {
    for (const float value : values) benchmark::DoNotOptimize(FieldText(value));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(values)));
}
BENCHMARK(BM_FieldTextOfPanelValues);

// Fractions and the exponent form, which the game never shows but a stored
// score may hold.
void BM_NumberTextOtherForms(benchmark::State& state) {
  const float values[] = {12.5f, -0.5f, 0.05f, 2.0f / 3.0f, 1e7f, 12345678.0f, 1.5e-7f};
  for (auto _ : state) {
    for (const float value : values) benchmark::DoNotOptimize(NumberText(value));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(values)));
}
BENCHMARK(BM_NumberTextOtherForms);

// A burst of typed-ahead input: digits and Enter, Backspace as DEL, cursor and
// function keys as CSI and SS3 sequences, a UTF-8 letter and Ctrl+C.
std::vector<unsigned char> InputBurst() {
  const std::string keys =
      "250\r\x7f"
      "7\r"
      "\x1b[A\x1b[B\x1bOP\x1b[15~\x1b[1;5C"
      "\xc3\xa9q\x03";
  std::vector<unsigned char> burst;
  for (int i = 0; i < 32; ++i) burst.insert(burst.end(), keys.begin(), keys.end());
  return burst;
}

void BM_KeyDecoderBurst(benchmark::State& state) {
  const std::vector<unsigned char> burst = InputBurst();
  std::size_t keys = 0;
  for (auto _ : state) {
    KeyDecoder decoder(true);
    std::deque<Key> out;
    decoder.Feed(burst, out);
    keys = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(burst.size()));
  state.counters["keys_per_burst"] = static_cast<double>(keys);
}
BENCHMARK(BM_KeyDecoderBurst);

class NoTerminal final : public TerminalPort {
 public:
  void Present(const Screen&) override {}
  Text ReadKey() override { return "\r"; }
  Text PollKey() override { return {}; }
  void Pause(std::chrono::milliseconds) override {}
  bool IsInteractive() const override { return false; }
};

state::GameState GuessState(float try_no, float last_guess, const char* message) {
  state::GameState state;
  state.RoundNo = 4;
  state.TryNo = try_no;
  state.Level = 5;
  state.MaxTry = 8;
  state.Range = 250;
  state.LastGuess = last_guess;
  state.Message = message;
  state.Score = 96;
  state.HiScore = 1000;
  return state;
}

// The board after one wrong guess, and after the next one.
struct PanelUpdate {
  Screen before;
  Screen after;
};

PanelUpdate WrongGuesses() {
  NoTerminal terminal;
  Screen screen;
  Console console(screen, terminal);
  screens::DrawBoard(console);
  screens::UpdatePanel(console, GuessState(2, 125, "Too High >>>"));
  PanelUpdate update{screen, screen};
  Console next(update.after, terminal);
  screens::UpdatePanel(next, GuessState(3, 62, "Too low <<<"));
  return update;
}

// What a wrong guess sends: the try, the last guess and the message change.
void BM_RendererPanelUpdate(benchmark::State& state) {
  const PanelUpdate update = WrongGuesses();
  Renderer renderer({Screen::kRows, Screen::kCols, true});
  std::string out;
  renderer.Render(update.before, out);
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    renderer.Render(update.after, out);
    bytes = out.size();
    renderer.Render(update.before, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["bytes_per_update"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RendererPanelUpdate);

// The whole board on a terminal that shows nothing of it yet.
void BM_RendererWholeBoard(benchmark::State& state) {
  const PanelUpdate update = WrongGuesses();
  std::string out;
  for (auto _ : state) {
    Renderer renderer({Screen::kRows, Screen::kCols, true});
    out.clear();
    renderer.Render(update.before, out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RendererWholeBoard);

}  // namespace
}  // namespace tavrin::console
