// Draws a fixed picture through the console on the real terminal, then shows
// the codes of the keys it reads until "q". Before every wait it writes the
// screen model to the file named by its argument, so that a test can compare
// what the terminal shows with what it should show.
//
// Keys: "p" pauses a quarter of a second and then polls every key typed
// meanwhile; "q" ends.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>

#include "console/port/console.hpp"
#include "console/render/screen.hpp"
#include "console/session/terminal_session.hpp"
#include "console/text/text.hpp"
#include "platform/posix/die_by_signal.hpp"
#include "platform/posix/posix_terminal.hpp"

namespace {

using tavrin::console::Console;
using tavrin::console::Screen;
using tavrin::console::Text;

constexpr auto kPollDelay = std::chrono::milliseconds(250);

Text Codes(std::initializer_list<unsigned char> codes) {
  return Text(codes.begin(), codes.end());
}

void Draw(Console& console) {
  console.MoveCursor(25, 30);
  console.PutText("row 25 stays");
  console.MoveCursor(5, 5);
  console.PutText("plain item");
  console.MoveCursor(6, 71);
  console.PutText("ends at 80");
  console.PutText("X");  // past the end of row 6: to row 7, column 1
  console.MoveCursor(8, 75);
  console.PutText("fit rule");  // too long for columns 75-80: row 9, column 1
  console.MoveCursor(11, 10);
  console.PutText(Codes({218, 196, 196, 196, 191}));
  console.MoveCursor(12, 10);
  console.PutText(Codes({179, ' ', 'o', 'k', 179}));
  console.MoveCursor(13, 10);
  console.PutText(Codes({195, 196, 196, 196, 180}));
  console.MoveCursor(14, 10);
  console.PutText(Codes({192, 196, 196, 196, 217}));
  console.MoveCursor(24, 1);
  console.PutLine("scrolled once");
  console.PutLine("scrolled twice");
  console.MoveCursor(18, 1);
  console.PutText("keys:");
  console.SetCursorVisible(true);
}

std::string Hex(unsigned char code) {
  constexpr const char* kDigits = "0123456789abcdef";
  return {kDigits[code >> 4], kDigits[code & 15]};
}

// Replaced whole, so that a reader never sees half a file.
void WriteModel(const Screen& screen, const std::string& path) {
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial);
    const auto cursor = screen.Cursor();
    out << "pid " << getpid() << '\n'
        << "cursor " << cursor.row << ' ' << cursor.col << ' ' << screen.CursorVisible() << '\n'
        << "scrolls " << screen.ScrollCount() << '\n';
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        out << (screen.IsWritten(row, col) ? Hex(screen.Cell(row, col)) : "--");
      }
      out << '\n';
    }
  }
  std::rename(partial.c_str(), path.c_str());
}

std::string CodeList(const Text& key) {
  std::string list;
  for (const char c : key) {
    if (!list.empty()) list += ',';
    list += std::to_string(static_cast<unsigned char>(c));
  }
  return list;
}

void EchoKeys(const Screen& screen, Console& console, const std::string& model_path) {
  Text keys = "keys:";
  for (;;) {
    WriteModel(screen, model_path);
    const Text key = console.ReadKey();
    if (key == "q") return;
    if (key == "p") {
      console.Pause(kPollDelay);
      Text polled = "poll:";
      for (Text next = console.PollKey(); !next.empty(); next = console.PollKey()) {
        polled += ' ' + CodeList(next);
      }
      console.MoveCursor(19, 1);
      console.PutText(polled);
    }
    keys += ' ' + CodeList(key);
    console.MoveCursor(18, 1);
    console.PutText(keys);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using tavrin::console::TerminalSession;
  using tavrin::platform::PosixTerminal;
  if (argc != 2) {
    std::cerr << "usage: terminal_demo MODEL-FILE\n";
    return 2;
  }
  try {
    PosixTerminal terminal;
    TerminalSession session(terminal);
    if (const auto problem = session.Start()) {
      session.GiveBack(Screen{});
      std::cerr << *problem << '\n';
      return 1;
    }
    Screen screen(session.StartCursor());
    Console console(screen, session);
    Draw(console);
    EchoKeys(screen, console, argv[1]);
    session.GiveBack(screen);
    return 0;
  } catch (const tavrin::console::ProgramEnd& end) {
    if (end.signal != 0) tavrin::platform::DieBySignal(end.signal);
    return end.exit_status;
  }
}
