/*
 * Runs the opening dialogue as a loop over single keys read through ReadAnswer. "N" or Enter
 * leaves at once, "Y" leaves after the instructions page, and "R", where offered, goes through a
 * second question and comes back to the first. The reset question and the instructions share the
 * rows from kDialogRow down, so the question is blanked before the loop goes on.
 */
#include "screens/title.hpp"

#include "screens/read_answer.hpp"

namespace tavrin::screens {
namespace {

constexpr int kTextCol = 6;
constexpr int kDialogRow = 12;

constexpr const char* kInstructions[] = {
    "The object of the game is to guess a number in the fewest guesses. The",
    "range of the number is determined by the level selected, from 1 to 10.",
    "The range is determined by 50 times the level. So the range for level",
    "7 would be 1 to 350. Score is determined by the level and guesses. The",
    "higher the level and lower the guesses, the higher the score. Games",
    "consist of 10 numbers with a maximum guess of determined by the level.",
    "Hit 'Q' anytime to quit game in process.",
};

void ShowInstructions(console::Console& console) {
  int row = kDialogRow;
  // The seven lines fill rows 12 to 18. A ninth would land on row 20, where the prompt stands.
  for (const char* line : kInstructions) console.PutLineAt(row++, kTextCol, line);
  console.PutLineAt(20, kTextCol, "Hit any key to begin");
  // Any key ends the page. Waiting for it blocks rather than polling; the key
  // is consumed either way and means nothing else.
  console.ReadKey();
}

// Keys other than Y, N and Enter are passed over, and the store is touched on "Y" alone.
void AskForReset(console::Console& console, state::GameState& state, store::HighScoreStore& store) {
  console.PutLineAt(kDialogRow, kTextCol, "Are you sure you want to reset high-score? <y/N>");
  for (;;) {
    const console::Text answer = ReadAnswer(console);
    if (answer == "N") break;
    if (answer == "Y") {
      store.ResetHighScore(state);
      break;
    }
  }
  // The question is 48 characters long, so 49 blanks cover it whichever answer was given.
  console.PutLineAt(kDialogRow, kTextCol, console::Repeated(49, ' '));
}

}  // namespace

void ShowTitle(console::Console& console, state::GameState& state, store::HighScoreStore& store,
               ResetOffer reset_offer) {
  const bool offers_reset = reset_offer == ResetOffer::kOffered;
  console.ClearScreen();
  console.PutLineAt(4, 35, "TAVRIN  v2.20");
  console.PutLineAt(6, 40, "by");
  console.PutLineAt(7, 33, "The Tavrin Makers");
  // Without the reset, R is a key like any other, and the prompt does not name it.
  console.PutLineAt(
      10, kTextCol,
      offers_reset ? "Do you want instructions? <r/y/N>" : "Do you want instructions? <y/N>");
  for (;;) {
    const console::Text answer = ReadAnswer(console);
    if (answer == "N") return;
    // After a reset the loop goes on, so the player can still ask for instructions.
    if (answer == "R" && offers_reset) {
      AskForReset(console, state, store);
    } else if (answer == "Y") {
      ShowInstructions(console);
      return;
    }
  }
}

}  // namespace tavrin::screens
