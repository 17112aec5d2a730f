// A whole game drawn for a terminal outside a UTF-8 locale, where the box
// characters come from the DEC Special Graphics set: nothing but line-drawing
// cells and blanks may go out while that set is selected, since terminals
// disagree on which other characters it replaces.
#include <gtest/gtest.h>

#include <string>

#include "console/render/renderer.hpp"
#include "game/main_program.hpp"
#include "game/random_source.hpp"
#include "store/high_score_store.hpp"
#include "support/dec_graphics.hpp"
#include "support/memory_score_file.hpp"
#include "support/scripted_terminal.hpp"

namespace tavrin::game {
namespace {

// The scripted keyboard, with every frame rendered as the real terminal
// would render it, into one byte stream.
class RenderingTerminal : public testing::ScriptedTerminal {
 public:
  using ScriptedTerminal::ScriptedTerminal;

  void Present(const console::Screen& screen) override {
    ScriptedTerminal::Present(screen);
    renderer_.Render(screen, sent_);
  }
  const std::string& Sent() const { return sent_; }

 private:
  console::Renderer renderer_{{console::Screen::kRows, console::Screen::kCols, false}};
  std::string sent_;
};

TEST(LineDrawingSession, OnlyLinesAndBlanksGoOutUnderTheGraphicsSet) {
  RandomSource random;
  random.SeedRandom(0.0);
  state::GameState draws;
  std::string keys = "y ";  // the instructions page, then any key
  for (int round = 1; round <= 10; ++round) {
    draws.Range = 50;
    PickNumber(draws, random);
    const int secret = static_cast<int>(draws.Secret);
    // A wrong guess first, so the panel and the message change under the frame.
    keys += "1\r" + std::to_string(secret == 50 ? 1 : 50) + "\r" + std::to_string(secret) + "\r";
  }
  // Another game, left with Q on its first guess.
  RenderingTerminal terminal(keys + "y1\rqn");
  console::Screen screen;
  console::Console console(screen, terminal);
  testing::MemoryScoreFile file(" 5 \r\n");
  store::HighScoreStore store(file, console);
  MainProgram program(console, store, screens::ResetOffer::kOffered);
  program.Run(0);

  const testing::GraphicsUse use = testing::UseOfDecGraphics(terminal.Sent());
  EXPECT_EQ(use.other_than_lines, "");
  EXPECT_GT(use.selections, 2);
  EXPECT_EQ(terminal.KeysLeft(), 0u);
}

}  // namespace
}  // namespace tavrin::game
