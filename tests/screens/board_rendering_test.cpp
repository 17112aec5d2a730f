// What the board costs on a real terminal: the bytes the renderer sends for
// the board's usual changes, drawn by the board's own code.
#include <gtest/gtest.h>

#include <string>

#include "console/port/console.hpp"
#include "screens/board.hpp"
#include "screens/board_layout.hpp"
#include "support/render_rig.hpp"
#include "support/scripted_terminal.hpp"

namespace tavrin::screens {
namespace {

using board_layout::kGuessEntry;
using board_layout::kLevelEntry;

// A game in its third round at level 4, on a board replayed into a terminal.
class RenderedBoard {
 public:
  explicit RenderedBoard(bool utf8) : rig({25, 80, utf8}), console(rig.screen, terminal) {
    DrawBoard(console);
    state.HiScore = 120;
    state.Score = 45;
    state.RoundNo = 3;
    state.Level = 4;
    state.Range = 200;
    state.MaxTry = 8;
  }

  // The panel after a guess, and the cursor back in the guess entry.
  void Panel(float last_guess, float try_no, const char* message) {
    state.LastGuess = last_guess;
    state.TryNo = try_no;
    state.Message = message;
    console.SetCursorVisible(false);
    UpdatePanel(console, state);
    console.MoveCursor(kGuessEntry.row, kGuessEntry.col);
    console.SetCursorVisible(true);
  }

  testing::Rig rig;
  testing::ScriptedTerminal terminal;
  console::Console console;
  state::GameState state;
};

TEST(BoardRendering, TypingAndAWrongGuessCostFewBytes) {
  for (const bool utf8 : {true, false}) {
    RenderedBoard board(utf8);
    board.Panel(30, 2, "Too low <<<");
    board.rig.Render();

    board.console.PutText("2");
    EXPECT_EQ(board.rig.Render(), "2");
    board.console.PutText("5");
    EXPECT_EQ(board.rig.Render(), "5");

    // A wrong guess: two fields change, the digits go, the cursor goes back.
    board.Panel(25, 3, "Too low <<<");
    EXPECT_LE(board.rig.Render().size(), 28u) << (utf8 ? "UTF-8" : "DEC");
    EXPECT_TRUE(board.rig.ShowsModel());

    board.console.PutText("8");
    board.rig.Render();
    board.console.MoveCursor(kGuessEntry.row, kGuessEntry.col);
    board.console.PutText(" ");
    board.console.MoveCursor(kGuessEntry.row, kGuessEntry.col);
    EXPECT_EQ(board.rig.Render(), "\b \b") << "a backspace";

    // The same with a new message as well.
    board.console.PutText("7");
    board.rig.Render();
    board.Panel(7, 4, "Too High >>>");
    EXPECT_LE(board.rig.Render().size(), 42u) << (utf8 ? "UTF-8" : "DEC");
    EXPECT_TRUE(board.rig.ShowsModel());
  }
}

TEST(BoardRendering, ClearingTheLevelPromptsErasesBelow) {
  for (const bool utf8 : {true, false}) {
    RenderedBoard board(utf8);
    board.Panel(0, 1, "");
    board.console.PutLineAt(kLevelEntry.row + 1, 8, "Choose from 1 to 10");
    board.console.PutLineAt(kLevelEntry.row, 8, "Enter level:");
    board.console.MoveCursor(kLevelEntry.row, kLevelEntry.col);
    board.rig.Render();
    board.console.PutText("1");
    EXPECT_EQ(board.rig.Render(), "1");

    // The level is entered: both prompt rows go, and everything below them is blank.
    board.console.PutLineAt(kLevelEntry.row, 8, console::Repeated(19, ' '));
    board.console.PutLineAt(kLevelEntry.row + 1, 8, console::Repeated(20, ' '));
    board.Panel(0, 1, "");
    // Moving to the guess and erasing from there: 11 bytes, where clearing
    // the two rows one by one takes 21.
    EXPECT_LE(board.rig.Render().size(), 11u) << (utf8 ? "UTF-8" : "DEC");
    EXPECT_TRUE(board.rig.ShowsModel());
  }
}

}  // namespace
}  // namespace tavrin::screens
