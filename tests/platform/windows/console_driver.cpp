// Plays the Windows game on the console this program runs in, as a player
// would: starts it on the same console, types keys into the console's input
// with WriteConsoleInputW, and reads the answers back from the console's cells.
//
// Usage: console_driver GAME.exe RECORD-FILE [session|resize|give-up|failure]
//
// "session" (the default) plays a whole game, a second one left with Q, and
// declines a third. "resize" starts the game in a window too small for it,
// grows the window, shrinks it again while the title waits and types a key
// meanwhile, grows it beyond the game's size, leaves the instructions with a
// Ctrl+C sent as a control event, and leaves. "give-up" starts it in a window too
// small and presses Q at the notice. "failure" writes a coloured line on the
// console first and starts the game where HISCORE.DAT is a directory, so that
// it stops with a report at once: the line must stay as it was.
//
// The record lists, in order, the keys typed ("keys" and their names) and the
// screen at each point where the game waits ("screen", 25 rows, the cursor),
// then the high-score file and the game's exit status, for the test that
// compares them with the game on a Unix terminal; "note" marks a state that
// only the Windows console has (the notice of a window too small). The driver's own exit status
// is 0 when the game played as expected, 1 otherwise (the reason is in the
// record).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/windows/windows_api.hpp"

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr WORD kLightGreyOnBlack = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
// Generous: wine on a loaded machine may take a while to start a program.
constexpr std::chrono::seconds kScreenTimeout{60};
constexpr std::chrono::milliseconds kPollInterval{20};

const std::string kTitlePrompt = "     Do you want instructions? <r/y/N>";
const std::string kPlayAgain = "       Want to play again? <y/N>";
const std::string kFarewell = "       Thank-you for playing Tavrin  v2.20";
const std::string kFinalScore = "       Final score:";

struct Cursor {
  int col = 0;  // counted from 1
  int row = 0;
  bool visible = false;
  bool operator==(const Cursor&) const = default;
};

// One reading of the game's 80 x 25 cells.
struct Capture {
  std::vector<std::wstring> rows;
  Cursor cursor;
  bool plain_colours = true;  // every cell light grey on black
  bool operator==(const Capture&) const = default;

  std::wstring Cells(int row, int col, int width) const {
    return rows[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(col - 1),
                                                          static_cast<std::size_t>(width));
  }
  std::wstring Field(int row, int col, int width) const {
    std::wstring text = Cells(row, col, width);
    text.erase(0, text.find_first_not_of(L' '));
    text.erase(text.find_last_not_of(L' ') + 1);
    return text;
  }
  bool RowIs(int row, const std::string& text) const {
    std::wstring wanted(text.begin(), text.end());
    wanted.resize(kCols, L' ');
    return rows[static_cast<std::size_t>(row - 1)] == wanted;
  }
  bool RowStartsWith(int row, const std::string& text) const {
    return rows[static_cast<std::size_t>(row - 1)].starts_with(
        std::wstring(text.begin(), text.end()));
  }
  std::wstring GameNo() const { return Field(3, 57, 2); }
  std::wstring TryNo() const { return Field(5, 56, 3); }
  std::wstring LastGuess() const { return Field(7, 20, 4); }
  std::wstring Level() const { return Field(7, 66, 3); }
  std::wstring Message() const { return Field(8, 8, 19); }
};

const Cursor kLevelPrompt{21, 17, true};
const Cursor kGuessPrompt{26, 13, true};

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

std::wstring Wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

struct KeySpec {
  WORD virtual_key;
  WORD scan;
  wchar_t character;
  DWORD state;
};

// The key records a PC keyboard's console gives for the keys the player uses.
KeySpec SpecOf(const std::string& name) {
  constexpr std::string_view kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr WORD kRowStarts[] = {16, 30, 44};
  if (name == "Enter") return {VK_RETURN, 28, L'\r', 0};
  if (name == "F1") return {VK_F1, 59, 0, 0};
  if (name == "Up") return {VK_UP, 72, 0, ENHANCED_KEY};
  if (name == "PgDn") return {VK_NEXT, 81, 0, ENHANCED_KEY};
  if (name == "C-c") return {'C', 46, 3, LEFT_CTRL_PRESSED};
  const char c = name.at(0);
  if (c >= '1' && c <= '9')
    return {static_cast<WORD>(c), static_cast<WORD>(c - '1' + 2), static_cast<wchar_t>(c), 0};
  if (c == '0') return {'0', 11, L'0', 0};
  const char lower = static_cast<char>(c | 0x20);
  for (std::size_t row = 0; row < std::size(kLetterRows); ++row) {
    const std::size_t at = kLetterRows[row].find(lower);
    if (at == std::string_view::npos) continue;
    const bool upper = c != lower;
    return {static_cast<WORD>(lower - 'a' + 'A'), static_cast<WORD>(kRowStarts[row] + at),
            static_cast<wchar_t>(c), upper ? static_cast<DWORD>(SHIFT_PRESSED) : 0};
  }
  return {0, 0, static_cast<wchar_t>(c), 0};
}

class Player {
 public:
  Player(HANDLE input, HANDLE output, std::ofstream& record)
      : input_(input), output_(output), record_(record) {}

  // Types the named keys, each pressed and released, and records them.
  void Type(const std::vector<std::string>& names) {
    record_ << "keys";
    for (const std::string& name : names) {
      record_ << ' ' << name;
      const KeySpec spec = SpecOf(name);
      INPUT_RECORD press[2]{};
      for (int i = 0; i < 2; ++i) {
        press[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = press[i].Event.KeyEvent;
        key.bKeyDown = i == 0 ? TRUE : FALSE;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = spec.virtual_key;
        key.wVirtualScanCode = spec.scan;
        key.uChar.UnicodeChar = spec.character;
        key.dwControlKeyState = spec.state;
      }
      DWORD written = 0;
      WriteConsoleInputW(input_, press, 2, &written);
    }
    record_ << '\n';
  }

  Capture Read() const {
    Capture capture;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output_, &info);
    const COORD origin{info.srWindow.Left, info.srWindow.Top};
    for (SHORT row = 0; row < kRows; ++row) {
      std::wstring text(kCols, L' ');
      std::vector<WORD> colours(kCols);
      DWORD got = 0;
      const COORD at{origin.X, static_cast<SHORT>(origin.Y + row)};
      ReadConsoleOutputCharacterW(output_, text.data(), kCols, at, &got);
      ReadConsoleOutputAttribute(output_, colours.data(), kCols, at, &got);
      capture.plain_colours =
          capture.plain_colours && std::all_of(colours.begin(), colours.end(),
                                               [](WORD c) { return c == kLightGreyOnBlack; });
      capture.rows.push_back(text);
    }
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(output_, &cursor);
    capture.cursor = {info.dwCursorPosition.X - origin.X + 1,
                      info.dwCursorPosition.Y - origin.Y + 1, cursor.bVisible != FALSE};
    return capture;
  }

  // Whether the game has taken every key typed so far.
  bool KeysTaken() const {
    DWORD waiting = 0;
    return GetNumberOfConsoleInputEvents(input_, &waiting) && waiting == 0;
  }

  // Polls until the screen satisfies `ready` and has settled, records it as
  // `name` and gives it; fails with the last screen after kScreenTimeout.
  // Unless `plain` is false, every cell must then be light grey on black.
  Capture Await(const std::string& name, const std::function<bool(const Capture&)>& ready,
                bool plain = true) {
    const auto deadline = std::chrono::steady_clock::now() + kScreenTimeout;
    // The game writes a frame in several calls and a reading takes several
    // too, so one reading may hold parts of two frames. The game has settled
    // when it had taken every key typed before a reading, and the next whole
    // reading, a poll later, agrees with it in every cell and the cursor.
    bool keys_taken = KeysTaken();
    Capture capture = Read();
    for (;;) {
      std::this_thread::sleep_for(kPollInterval);
      const bool keys_taken_again = KeysTaken();
      Capture again = Read();
      if (keys_taken && ready(capture) && again == capture) {
        Record(name, capture);
        if (plain && !capture.plain_colours) Fail("cells not light grey on black at " + name);
        return capture;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        Record("timed-out", again);
        Fail("timed out waiting for " + name);
      }
      keys_taken = keys_taken_again;
      capture = std::move(again);
    }
  }

  // Polls until the window shows the notice of a window too small.
  void AwaitNotice(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + kScreenTimeout;
    while (!Read().RowStartsWith(1, "This needs a terminal of 80 x 25;")) {
      if (std::chrono::steady_clock::now() >= deadline) {
        Record("timed-out", Read());
        Fail("timed out waiting for the notice: " + name);
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    record_ << "note " << name << '\n';
  }

  [[noreturn]] void Fail(const std::string& why) {
    record_ << "failed " << why << '\n';
    record_.close();
    std::exit(1);
  }

  void Record(const std::string& name, const Capture& capture) {
    record_ << "screen " << name << '\n';
    for (const std::wstring& row : capture.rows) record_ << '|' << Utf8(row) << '\n';
    record_ << "cursor " << capture.cursor.col << ' ' << capture.cursor.row << ' '
            << (capture.cursor.visible ? 1 : 0) << '\n';
    record_.flush();
  }

  Capture AtLevelPrompt(const std::wstring& game_no, const std::string& name) {
    return Await(
        name, [&](const Capture& c) { return c.cursor == kLevelPrompt && c.GameNo() == game_no; });
  }

  Capture EnterLevel(int level, const std::wstring& game_no) {
    std::vector<std::string> keys;
    for (const char digit : std::to_string(level)) keys.emplace_back(1, digit);
    keys.emplace_back("Enter");
    Type(keys);
    return Await("level " + std::to_string(level), [&](const Capture& c) {
      return c.cursor == kGuessPrompt && c.Level() == std::to_wstring(level) &&
             c.GameNo() == game_no;
    });
  }

  Capture Guess(int value, const Capture& before) {
    std::vector<std::string> keys;
    for (const char digit : std::to_string(value)) keys.emplace_back(1, digit);
    keys.emplace_back("Enter");
    Type(keys);
    const int game_no = std::stoi(before.GameNo());
    const int try_no = std::stoi(before.TryNo());
    return Await("guess " + std::to_string(value), [&](const Capture& c) {
      if (c.cursor == kGuessPrompt) {
        return c.TryNo() == std::to_wstring(try_no + 1) && c.LastGuess() == std::to_wstring(value);
      }
      if (c.cursor == kLevelPrompt) return c.GameNo() == std::to_wstring(game_no + 1);
      return c.RowStartsWith(17, kFinalScore);
    });
  }

  // Halves the range until the number is found; the points it scored.
  int WinRound(int level, const std::wstring& game_no) {
    Capture board = EnterLevel(level, game_no);
    const int max_try = level / 2 + 6;
    int low = 1;
    int high = 50 * level;
    for (int tries = 1; tries <= max_try; ++tries) {
      const int value = (low + high) / 2;
      board = Guess(value, board);
      const std::wstring message = board.Message();
      if (message == L"Right on ===") return (max_try - tries + 1) * level;
      if (message == L"Too low <<<") {
        low = value + 1;
      } else if (message == L"Too High >>>") {
        high = value - 1;
      } else {
        Fail("unexpected message " + Utf8(message));
      }
    }
    Fail("not found by halving");
  }

 private:
  HANDLE input_;
  HANDLE output_;
  std::ofstream& record_;
};

// Makes the window and its buffer `cols` x `rows`: the window shrinks before
// the buffer, and grows after it, as neither may be larger than the buffer.
void Resize(HANDLE output, SHORT cols, SHORT rows) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  SMALL_RECT window{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
  if (cols < info.dwSize.X || rows < info.dwSize.Y) SetConsoleWindowInfo(output, TRUE, &window);
  SetConsoleScreenBufferSize(output, COORD{cols, rows});
  SetConsoleWindowInfo(output, TRUE, &window);
}

BOOL WINAPI IgnoreControlEvent(DWORD) {
  return TRUE;
}

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

std::string FileBytesInHex(const char* name) {
  std::ifstream file(name, std::ios::binary);
  if (!file) return "missing";
  std::ostringstream hex;
  for (char c; file.get(c);) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    hex << pair;
  }
  return hex.str();
}

void PlaySession(Player& player, std::ofstream& record, HANDLE input) {
  player.Await("title", [](const Capture& c) { return c.RowIs(10, kTitlePrompt); });
  // A click in the window must not start a selection that holds the game.
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode) || (mode & ENABLE_QUICK_EDIT_MODE) != 0) {
    player.Fail("Quick Edit is on while the game runs");
  }
  // Ctrl+Break, which Windows sends as a control event, is a key like the
  // others: it neither ends the game nor answers the question.
  GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0);
  record << "note ctrl-break\n";
  player.Type({"n"});
  player.AtLevelPrompt(L"1", "board");
  // Keys without a character of their own and Ctrl+C are passed over at the
  // prompt, and Q only rings the bell; the level typed after them counts.
  player.Type({"F1", "Up", "PgDn", "C-c", "q"});
  int total = 0;
  const int levels[] = {10, 9, 8, 7, 6, 5, 4, 2, 1, 10};
  for (int round = 1; round <= 10; ++round) {
    player.AtLevelPrompt(std::to_wstring(round), "round " + std::to_string(round));
    total += player.WinRound(levels[round - 1], std::to_wstring(round));
  }
  player.Await("play again", [](const Capture& c) { return c.RowIs(21, kPlayAgain); });
  record << "total " << total << '\n';
  record << "file " << FileBytesInHex("HISCORE.DAT") << '\n';

  player.Type({"y"});
  player.AtLevelPrompt(L"1", "second game");
  player.EnterLevel(2, L"1");
  player.Type({"q"});
  player.Await("quit", [](const Capture& c) { return c.RowIs(21, kPlayAgain); });
}

void PlayResized(Player& player, HANDLE output, std::ofstream& record) {
  player.AwaitNotice("at start");
  Resize(output, kCols, kRows);
  player.Await("title", [](const Capture& c) { return c.RowIs(10, kTitlePrompt); });
  Resize(output, 60, 20);
  player.AwaitNotice("while the title waits");
  // Typed while the notice shows: the game takes it and shows the page once
  // the window is large enough again.
  player.Type({"y"});
  // Larger than the game this time, with text of the console's own to the
  // right of the game and below it, which the game must leave alone.
  Resize(output, 100, 30);
  player.Await("instructions",
               [](const Capture& c) { return c.RowIs(20, "     Hit any key to begin"); });
  const std::wstring right = L"right of the game";
  const std::wstring below = L"below the game";
  DWORD written = 0;
  WriteConsoleOutputCharacterW(output, right.data(), static_cast<DWORD>(right.size()),
                               COORD{kCols + 2, 5}, &written);
  WriteConsoleOutputCharacterW(output, below.data(), static_cast<DWORD>(below.size()),
                               COORD{0, kRows + 2}, &written);
  // A Ctrl+C that Windows sends as a control event, as it does where the
  // console's processed input is on, is the Ctrl+C key: it leaves the page.
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  record << "keys C-c\n";
  player.AtLevelPrompt(L"1", "board");
  player.EnterLevel(1, L"1");
  player.Type({"q"});
  player.Await("quit", [](const Capture& c) { return c.RowIs(21, kPlayAgain); });
  std::wstring found(right.size(), L' ');
  ReadConsoleOutputCharacterW(output, found.data(), static_cast<DWORD>(found.size()),
                              COORD{kCols + 2, 5}, &written);
  if (found != right) player.Fail("a cell right of the game was changed");
  found.assign(below.size(), L' ');
  ReadConsoleOutputCharacterW(output, found.data(), static_cast<DWORD>(found.size()),
                              COORD{0, kRows + 2}, &written);
  if (found != below) player.Fail("a cell below the game was changed");
}

constexpr WORD kFoundColours = FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE;
const std::wstring kFoundLine = L"found on the console \u2500 before the game";

// A line of the console's own before the game starts, and the cursor below it.
void WriteFoundLine(HANDLE output) {
  std::vector<CHAR_INFO> cells(kFoundLine.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].Char.UnicodeChar = kFoundLine[i];
    cells[i].Attributes = kFoundColours;
  }
  const auto width = static_cast<SHORT>(cells.size());
  SMALL_RECT target{0, 0, static_cast<SHORT>(width - 1), 0};
  WriteConsoleOutputW(output, cells.data(), COORD{width, 1}, COORD{0, 0}, &target);
  SetConsoleCursorPosition(output, COORD{0, 3});
}

void PlayFailure(Player& player, HANDLE output) {
  const Capture report = player.Await(
      "failure report",
      [](const Capture& c) { return c.RowIs(7, "Hit any key to return to system"); }, false);
  std::vector<WORD> colours(kFoundLine.size());
  DWORD got = 0;
  ReadConsoleOutputAttribute(output, colours.data(), static_cast<DWORD>(colours.size()),
                             COORD{0, 0}, &got);
  if (!report.rows[0].starts_with(kFoundLine) ||
      !std::all_of(colours.begin(), colours.end(), [](WORD c) { return c == kFoundColours; })) {
    player.Fail("the console's own line was changed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc == 4 ? argv[3] : "session";
  if ((argc != 3 && argc != 4) || (scenario != "session" && scenario != "resize" &&
                                   scenario != "give-up" && scenario != "failure")) {
    std::fprintf(stderr,
                 "usage: console_driver GAME.exe RECORD-FILE [session|resize|give-up|failure]\n");
    return 2;
  }
  std::ofstream record(argv[2], std::ios::binary);
  const HANDLE input = OpenConsole(L"CONIN$");
  const HANDLE output = OpenConsole(L"CONOUT$");
  // The keys and control events sent here are the game's: none of them may
  // stop the driver.
  SetConsoleCtrlHandler(IgnoreControlEvent, TRUE);
  // A console of exactly the game's size, as a new Windows console would be
  // at 80 x 25; or one too small for it.
  if (scenario == "resize" || scenario == "give-up") {
    Resize(output, 60, 20);
  } else {
    Resize(output, kCols, kRows);
  }
  FlushConsoleInputBuffer(input);
  // Quick Edit on, as a console has it by default: the game turns it off and
  // must turn it on again.
  DWORD found_mode = 0;
  GetConsoleMode(input, &found_mode);
  SetConsoleMode(input, found_mode | ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS);
  GetConsoleMode(input, &found_mode);
  if (scenario == "failure") {
    WriteFoundLine(output);
    CreateDirectoryW(L"HISCORE.DAT", nullptr);
  }

  std::wstring command = L"\"" + Wide(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION game{};
  Player player(input, output, record);
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &game)) {
    player.Fail("cannot start the game: error " + std::to_string(GetLastError()));
  }
  if (scenario == "give-up") {
    player.AwaitNotice("at start");
    player.Type({"q"});
  } else if (scenario == "failure") {
    PlayFailure(player, output);
    // Keys typed during the report's short pause are discarded, and the end
    // of the pause cannot be seen: a key every half second until one counts.
    for (int tries = 0; tries < 20 && WaitForSingleObject(game.hProcess, 500) == WAIT_TIMEOUT;
         ++tries) {
      player.Type({"x"});
    }
  } else {
    if (scenario == "resize") {
      PlayResized(player, output, record);
    } else {
      PlaySession(player, record, input);
    }
    player.Type({"n"});
    player.Await("farewell", [](const Capture& c) { return c.RowIs(21, kFarewell); });
  }

  if (WaitForSingleObject(game.hProcess, 60000) != WAIT_OBJECT_0) player.Fail("the game went on");
  DWORD status = 0;
  GetExitCodeProcess(game.hProcess, &status);
  DWORD mode_after = 0;
  GetConsoleMode(input, &mode_after);
  if (mode_after != found_mode) player.Fail("the console's input mode was not put back");
  player.Record("after exit", player.Read());
  record << "exit " << status << '\n';
  return 0;
}
