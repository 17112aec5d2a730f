/*
 * Waits for a key and folds Enter, code 13, into "N", so callers compare letters alone.
 */
#include "screens/read_answer.hpp"

namespace tavrin::screens {

console::Text ReadAnswer(console::Console& console) {
  constexpr int kEnter = 13;
  console::Text answer = console::UpperCase(console.ReadKey());
  if (console::FirstCode(answer) == kEnter) return "N";
  return answer;
}

}  // namespace tavrin::screens
