// The game's entry point on a web page. The page calls tavrin_play for each
// game session it starts; the call returns, with the exit status, when the
// program would end, and leaves the widget showing its last screen.
#include <emscripten.h>

#include "game/play.hpp"
#include "platform/web/page.hpp"
#include "platform/web/web_score_file.hpp"
#include "platform/web/web_terminal.hpp"

extern "C" EMSCRIPTEN_KEEPALIVE int tavrin_play() {
  using namespace tavrin;
  platform::WebTerminal terminal;
  platform::WebScoreFile file;
  return game::Play(terminal, file, platform::page::ReadClock, {}, platform::page::ReportFailure)
      .exit_status;
}
