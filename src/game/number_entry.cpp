#include "game/number_entry.hpp"

#include <cmath>

#include "console/text/number_text.hpp"
#include "state/game_state.hpp"

namespace tavrin::game {
namespace {

constexpr int kEnter = 13;
constexpr int kBackspace = 8;

// The nearest whole number, halves away from zero as lround has them; worked
// out here so that the game needs nothing of libm, which a server would
// otherwise map into every player's process for this one call.
int ScreenCoordinate(float value) {
  const float magnitude = std::fabs(value);
  float whole = std::floor(magnitude);
  if (magnitude - whole >= 0.5f) whole += 1;
  return static_cast<int>(std::copysign(whole, value));
}

}  // namespace

float GetNumber(console::Console& console, float MaxLen, float& Col, float Row,
                const float& MaxValue) {
  console::Text Entry;
  float Count = 0;
  float Result = 0;
  console.MoveCursor(ScreenCoordinate(Row), ScreenCoordinate(Col));
  console.SetCursorVisible(true);
  for (;;) {
    const console::Text Key = console.ReadKey();
    const int code = console::FirstCode(Key);
    if (code == kEnter) {
      const double Value = console::ParseNumber(Entry);
      // With a MaxValue of 50, "51" only beeps; the digits stay, to be corrected with Backspace.
      if (Value >= 1 && Value <= MaxValue) {
        Result = static_cast<float>(Value);
        break;
      }
      console.Beep();
    } else if (code == kBackspace) {
      // Without this, Backspace on an empty field would erase left of it and pop from an empty
      // text.
      if (Count == 0) continue;
      Col -= 1;
      console.MoveCursor(ScreenCoordinate(Row), ScreenCoordinate(Col));
      console.PutText(" ");
      Count -= 1;
      console.MoveCursor(ScreenCoordinate(Row), ScreenCoordinate(Col));
      console.SetCursorVisible(true);
      Entry.pop_back();
    } else if (Key == "Q" || Key == "q") {
      // Tested before the digit filter, which would otherwise drop the letter as above "9".
      Result = state::QuitMarker;
      break;
    } else if (Key < "0" || Key > "9" || Count == MaxLen) {
      continue;
    } else {
      console.PutText(Key);
      Entry += Key;
      Count += 1;
      Col += 1;
    }
  }
  // Both breaks lead here, so the cursor shows only during entry.
  console.SetCursorVisible(false);
  return Result;
}

}  // namespace tavrin::game
