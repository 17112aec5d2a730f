// The game's entry point on a web page. The page calls tavrin_play for each
// game session it starts; the call returns, with the exit status, when the
// program would end, and leaves the widget showing its last screen.
#include <emscripten.h>

#include "console/screen.hpp"
#include "console/terminal_session.hpp"
#include "game/program.hpp"
#include "game/time_of_day.hpp"
#include "platform/web/page.hpp"
#include "platform/web/web_score_file.hpp"
#include "platform/web/web_terminal.hpp"

extern "C" EMSCRIPTEN_KEEPALIVE int tavrin_play() {
  using namespace tavrin;
  platform::WebTerminal terminal;
  console::TerminalSession session(terminal);
  // The widget never is too small, so the start goes on at once.
  session.Start();
  console::Screen screen(session.StartCursor());
  platform::WebScoreFile file;
  const game::ProgramEnd end =
      game::RunProgram(screen, session, file, game::TimeOfDay(platform::page::ReadClock()),
                       screens::ResetOffer::kOffered);
  session.GiveBack(screen);
  if (!end.failure.empty()) platform::page::ReportFailure(end.failure);
  return end.exit_status;
}
