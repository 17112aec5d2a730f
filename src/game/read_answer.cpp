/*
 * Reads one key as an upper-case answer, with Enter counting as "N".
 */
#include "game/read_answer.hpp"

namespace tavrin::game {

console::Text ReadAnswer(console::Console& console) {
  constexpr int kEnter = 13;
  const console::Text answer = console::UpperCase(console.ReadKey());
  if (console::FirstCode(answer) == kEnter) return "N";
  return answer;
}

}  // namespace tavrin::game
