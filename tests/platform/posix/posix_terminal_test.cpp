#include "platform/posix/posix_terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "console/render/screen.hpp"
#include "console/session/terminal_session.hpp"
#include "platform/posix/terminal_probe.hpp"
#include "support/patience.hpp"

namespace tavrin::platform {
namespace {

using namespace console;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kAskCursor = "\x1b[6n";

void WriteBytes(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Waits up to `timeout` for `fd` to take bytes.
bool Writable(int fd, std::chrono::milliseconds timeout) {
  pollfd ready{fd, POLLOUT, 0};
  return poll(&ready, 1, static_cast<int>(timeout.count())) == 1;
}

// Waits up to `timeout` for `fd` to become readable.
bool Readable(int fd, std::chrono::milliseconds timeout) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, static_cast<int>(timeout.count())) == 1;
}

// Whether thread `tid` of this process sleeps in a system call, as one that
// waits for a terminal to take bytes does.
bool AsleepInTheKernel(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state follows the command's name, which is in parentheses and may
  // hold blanks and parentheses itself.
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

// Reads what `fd` has until `wanted` has come, or the test runs out of patience.
std::string ReadUntil(int fd, std::string_view wanted) {
  std::string got;
  const Clock::time_point deadline = Clock::now() + testing::kPatience;
  while (got.find(wanted) == std::string::npos && Clock::now() < deadline) {
    if (!Readable(fd, 100ms)) continue;
    char buffer[4096];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    got.append(buffer, static_cast<std::size_t>(count));
  }
  return got;
}

// How many bytes wait on the program's side `fd` of a terminal, unread.
int Unread(int fd) {
  int waiting = 0;
  return ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : -1;
}

// Waits until bytes wait unread on `fd` (with `waiting`) or none do (without);
// false when the test runs out of patience.
bool AwaitUnread(int fd, bool waiting) {
  const Clock::time_point deadline = Clock::now() + testing::kPatience;
  while ((Unread(fd) > 0) != waiting) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A pseudo-terminal: the program's side is `slave`, the user's is `master`.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(unsigned short rows = 25, unsigned short cols = 80) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) std::abort();
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    ioctl(master_, TIOCSWINSZ, &size);
  }
  ~PseudoTerminal() {
    CloseMaster();
    close(slave_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  // Fills the terminal's output until it takes no more, as when its reader
  // has stopped reading. The kernel moves bytes on between its buffers a
  // little later, so it is filled again until it stays full.
  void Stall() const {
    const int writer = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    const std::string filler(4096, 'x');
    do {
      for (std::size_t piece = filler.size(); piece > 0; piece /= 2) {
        while (write(writer, filler.data(), piece) > 0) {
        }
      }
    } while (Writable(writer, 200ms));
    close(writer);
  }
  void Resize(unsigned short rows, unsigned short cols) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    ioctl(master_, TIOCSWINSZ, &size);
  }
  int slave() const { return slave_; }
  // The user's side goes away, as when a terminal window is closed.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Answers the question for the cursor with `reply` once it is asked.
class CursorAnswer {
 public:
  CursorAnswer(int master, std::string reply)
      : thread_([master, reply = std::move(reply)] {
          if (ReadUntil(master, kAskCursor).find(kAskCursor) != std::string::npos) {
            WriteBytes(master, reply);
          }
        }) {}
  ~CursorAnswer() { thread_.join(); }

 private:
  std::thread thread_;
};

// The two ends of a pipe, for a redirected keyboard or screen.
struct Pipe {
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read_end >= 0) close(read_end);
    read_end = -1;
  }
  void CloseWrite() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  int read_end;
  int write_end;
};

termios SettingsOf(int fd) {
  termios settings{};
  tcgetattr(fd, &settings);
  return settings;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

template <typename Operation>
ProgramEnd EndOf(Operation operation) {
  try {
    operation();
  } catch (const ProgramEnd& end) {
    return end;
  }
  ADD_FAILURE() << "the process did not end";
  return {-1, -1};
}

// The terminal of the program and the session on it, as the program has them.
struct Taken {
  Taken(int keyboard_fd, int screen_fd) : device(keyboard_fd, screen_fd), session(device) {}
  PosixTerminal device;
  TerminalSession session;
};

// Takes the sides over and starts the session on them.
std::unique_ptr<Taken> Start(int keyboard_fd, int screen_fd) {
  auto taken = std::make_unique<Taken>(keyboard_fd, screen_fd);
  EXPECT_EQ(taken->session.Start(), std::nullopt);
  return taken;
}

// Takes `pty` over, answering the question for the cursor with `reply`.
std::unique_ptr<Taken> TakeOver(PseudoTerminal& pty, const char* reply = "\x1b[1;1R") {
  CursorAnswer answer(pty.master(), reply);
  return Start(pty.slave(), pty.slave());
}

// Keys are read up to a final "." that the test types after the start.
Text KeysUpToDot(TerminalSession& terminal) {
  Text keys;
  for (Text key = terminal.ReadKey(); key != "."; key = terminal.ReadKey()) keys += key;
  return keys;
}

TEST(PosixTerminalStart, TakesTheCursorFromTheReplyAndKeepsKeysTypedMeanwhile) {
  struct Case {
    const char* reply;
    Position start;
    const char* keys;
  };
  const Case cases[] = {
      {"ab\x1b[5;10Rc", {5, 10}, "abc"},
      {"\x1b[25;3R", {25, 3}, ""},
      {"\x1b[40;100R", {25, 80}, ""},  // a terminal larger than the program's screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    PseudoTerminal pty;
    const auto taken = TakeOver(pty, c.reply);
    TerminalSession& terminal = taken->session;
    EXPECT_EQ(terminal.StartCursor(), c.start);
    EXPECT_TRUE(terminal.IsInteractive());
    WriteBytes(pty.master(), ".");
    EXPECT_EQ(KeysUpToDot(terminal), c.keys);
  }
}

TEST(PosixTerminalStart, GivesUpOnATerminalThatDoesNotAnswer) {
  PseudoTerminal pty;
  const Clock::time_point before = Clock::now();
  const auto taken = Start(pty.slave(), pty.slave());
  TerminalSession& terminal = taken->session;
  const auto waited = Clock::now() - before;
  EXPECT_EQ(terminal.StartCursor(), (Position{1, 1}));
  EXPECT_GE(waited, TerminalSession::kCursorReplyTimeout);
  EXPECT_LT(waited, TerminalSession::kCursorReplyTimeout + testing::kPatience);
  // A reply that comes too late is no key.
  WriteBytes(pty.master(), "\x1b[5;10Rx.");
  EXPECT_EQ(KeysUpToDot(terminal), "x");
}

TEST(PosixTerminalStart, OnATerminalTooSmallStartsOnceItHasGrown) {
  PseudoTerminal pty(24, 80);
  Taken taken(pty.slave(), pty.slave());
  TerminalSession& terminal = taken.session;
  // Typed on the terminal too small, so read at the notice: not a key of the
  // program. The kernel passes it on in a moment of its own, and the terminal
  // grows only once the program has read it.
  WriteBytes(pty.master(), "x");
  ASSERT_TRUE(AwaitUnread(pty.slave(), true));
  std::thread user([&] {
    ReadUntil(pty.master(), "this one is 80 x 24.");
    EXPECT_TRUE(AwaitUnread(pty.slave(), false));
    pty.Resize(25, 80);
    kill(getpid(), SIGWINCH);
    if (ReadUntil(pty.master(), kAskCursor).find(kAskCursor) != std::string::npos) {
      WriteBytes(pty.master(), "\x1b[7;3R.");
    }
  });
  EXPECT_EQ(terminal.Start(), std::nullopt);
  user.join();
  EXPECT_EQ(terminal.StartCursor(), (Position{7, 3}));
  EXPECT_EQ(terminal.ReadKey(), ".");
}

TEST(PosixTerminalKeyboard, IsRawWhileTakenAndAsFoundWhenHandedBack) {
  PseudoTerminal pty;
  const termios found = SettingsOf(pty.slave());
  const auto taken = TakeOver(pty);
  TerminalSession& terminal = taken->session;
  const termios raw = SettingsOf(pty.slave());
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT), 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_oflag, found.c_oflag);
  EXPECT_EQ(raw.c_cflag, found.c_cflag);

  const Screen screen;
  terminal.Present(screen);
  terminal.GiveBack(screen);
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), found));
  terminal.GiveBack(screen);
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), found));
}

TEST(PosixTerminalKeyboard, DestructionHandsBackToo) {
  PseudoTerminal pty;
  const termios found = SettingsOf(pty.slave());
  {
    const auto taken = TakeOver(pty);
    TerminalSession& terminal = taken->session;
    terminal.Present(Screen{});
  }
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), found));
  // Shown again, after the frame had it hidden.
  EXPECT_NE(ReadUntil(pty.master(), "\x1b[?25h").find("\x1b[?25h"), std::string::npos);
}

TEST(PosixTerminalKeyboard, ControlKeysArriveAsKeys) {
  PseudoTerminal pty;
  const auto taken = TakeOver(pty);
  TerminalSession& terminal = taken->session;
  // Ctrl+C, Ctrl+Z, Ctrl+\, Ctrl+S, Ctrl+Q, Ctrl+V, Ctrl+O, Enter, then Up.
  WriteBytes(pty.master(), "\x03\x1a\x1c\x13\x11\x16\x0f\r\x1b[A.");
  EXPECT_EQ(KeysUpToDot(terminal), Text("\x03\x1a\x1c\x13\x11\x16\x0f\r\0", 9));
}

TEST(PosixTerminalKeyboard, LoneEscapeComesAfterTheEscapeTimeout) {
  PseudoTerminal pty;
  const auto taken = TakeOver(pty);
  TerminalSession& terminal = taken->session;
  WriteBytes(pty.master(), "\x1b");
  const Clock::time_point before = Clock::now();
  EXPECT_EQ(terminal.ReadKey(), "\x1b");
  const auto waited = Clock::now() - before;
  EXPECT_GE(waited, KeyDecoder::kEscapeTimeout - 5ms);
  EXPECT_LT(waited, KeyDecoder::kEscapeTimeout + testing::kPatience);
}

TEST(PosixTerminalKeyboard, PollKeyTakesWhatHasArrivedWithoutWaiting) {
  PseudoTerminal pty;
  const auto taken = TakeOver(pty);
  TerminalSession& terminal = taken->session;
  EXPECT_EQ(terminal.PollKey(), "");
  WriteBytes(pty.master(), "\x1b[Aq");
  ASSERT_TRUE(Readable(pty.slave(), testing::kPatience));
  EXPECT_EQ(terminal.PollKey(), Text("\0\x48", 2));
  EXPECT_EQ(terminal.PollKey(), "q");
  EXPECT_EQ(terminal.PollKey(), "");
}

// Both take the keys through one decoder; only a key without a character
// comes out differently, as its scan code after the 0 from PollKey.
TEST(PosixTerminalKeyboard, ReadKeyAndPollKeyTakeTheSameKeysFromTheSameBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::vector<Text> read;
    std::vector<Text> poll;
  };
  const Case cases[] = {
      {"a\x1b[A\x03", {"a", "\0"s, "\x03"}, {"a", "\0\x48"s, "\x03"}},
      {"\x1b[6~q\r", {"\0"s, "q", "\r"}, {"\0\x51"s, "q", "\r"}},  // PgDn is not Q
      {"1\x1bOP2\x1bq", {"1", "\0"s, "2", "\0"s}, {"1", "\0\x3b"s, "2", "\0\x10"s}},
  };
  for (const Case& c : cases) {
    for (const bool poll : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes) + (poll ? " polled" : " read"));
      PseudoTerminal pty;
      const auto taken = TakeOver(pty);
      TerminalSession& terminal = taken->session;
      WriteBytes(pty.master(), c.bytes);
      const std::vector<Text>& expected = poll ? c.poll : c.read;
      std::vector<Text> got;
      const Clock::time_point deadline = Clock::now() + testing::kPatience;
      while (got.size() < expected.size() && Clock::now() < deadline) {
        if (!poll) {
          got.push_back(terminal.ReadKey());
        } else if (const Text key = terminal.PollKey(); !key.empty()) {
          got.push_back(key);
        } else {
          Readable(pty.slave(), 10ms);
        }
      }
      EXPECT_EQ(got, expected);
      EXPECT_EQ(terminal.PollKey(), "");
    }
  }
}

TEST(PosixTerminalKeyboard, AHungUpTerminalEndsTheProcessAsByHangUp) {
  struct Case {
    const char* operation;
    void (*run)(TerminalSession&);
  };
  const Case cases[] = {
      {"ReadKey", [](TerminalSession& t) { t.ReadKey(); }},
      {"PollKey", [](TerminalSession& t) { t.PollKey(); }},
      {"Pause", [](TerminalSession& t) { t.Pause(10s); }},
      {"Present", [](TerminalSession& t) { t.Present(Screen{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    PseudoTerminal pty;
    const auto taken = TakeOver(pty);
    TerminalSession& terminal = taken->session;
    pty.CloseMaster();
    const Clock::time_point before = Clock::now();
    const ProgramEnd end = EndOf([&] { c.run(terminal); });
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(end.signal, SIGHUP);
    EXPECT_LT(Clock::now() - before, testing::kPatience);
  }
}

TEST(PosixTerminalSignals, TerminationSignalsEndTheProcessByThemselves) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    PseudoTerminal pty;
    const auto taken = TakeOver(pty);
    TerminalSession& terminal = taken->session;
    std::thread sender([signal] { kill(getpid(), signal); });
    const ProgramEnd end = EndOf([&] { terminal.ReadKey(); });
    sender.join();
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(end.signal, signal);
  }
}

// Signals are taken in the order they came: a stop that a later continue has
// answered asks for nothing, one after the last continue still does, and
// every continue leaves the keyboard raw, whatever was made of it meanwhile.
TEST(PosixTerminalSignals, AStopAnsweredByALaterContinueAsksForNothing) {
  PseudoTerminal pty;
  const termios found = SettingsOf(pty.slave());
  const auto taken = TakeOver(pty);
  const termios raw = SettingsOf(pty.slave());
  KeyQueue keys(true);
  for (int pair = 0; pair < 50; ++pair) {
    raise(SIGTSTP);
    ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &found), 0);
    raise(SIGCONT);
  }
  DeviceEvents events = taken->device.TakeEvents(keys);
  EXPECT_FALSE(events.stop);
  EXPECT_TRUE(events.continued);
  EXPECT_TRUE(events.reshaped);
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), raw));

  raise(SIGCONT);
  raise(SIGTSTP);
  EXPECT_TRUE(taken->device.TakeEvents(keys).stop);
}

TEST(PosixTerminalStalled, NeitherPollKeyNorTheGiveBackWaitsForATerminalThatDoesNotRead) {
  PseudoTerminal pty;
  const termios found = SettingsOf(pty.slave());
  const auto taken = TakeOver(pty);
  TerminalSession& terminal = taken->session;
  Screen screen;
  screen.PutText("shown");
  terminal.Present(screen);
  pty.Stall();
  raise(SIGWINCH);  // a repaint is due
  WriteBytes(pty.master(), "k");
  ASSERT_TRUE(Readable(pty.slave(), testing::kPatience));

  Clock::time_point before = Clock::now();
  EXPECT_EQ(terminal.PollKey(), "k");
  EXPECT_EQ(terminal.PollKey(), "");
  EXPECT_LT(Clock::now() - before, 100ms);

  before = Clock::now();
  terminal.GiveBack(screen);
  EXPECT_LT(Clock::now() - before, TerminalSession::kGiveBackPatience + 500ms);
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), found));
}

TEST(PosixTerminalStalled, ATerminationSignalEndsAWriteThatWaitsForRoom) {
  PseudoTerminal pty;
  const auto taken = TakeOver(pty);
  TerminalSession& terminal = taken->session;
  pty.Stall();
  Screen screen;
  screen.PutText("waits");
  std::thread sender([waiter = gettid()] {
    // Sent once the write waits for room; were it sent before, it would end
    // the program just the same, so a wait that is never seen is no failure.
    const Clock::time_point deadline = Clock::now() + testing::kPatience;
    while (!AsleepInTheKernel(waiter) && Clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    kill(getpid(), SIGTERM);
  });
  const ProgramEnd end = EndOf([&] { terminal.Present(screen); });
  sender.join();
  EXPECT_EQ(end.signal, SIGTERM);
}

TEST(PosixTerminalRedirected, KeysAreTheBytesOfTheInputUntilItEnds) {
  Pipe keyboard;
  Pipe screen_out;
  WriteBytes(keyboard.write_end, Text("a\x1b[A\0\xff", 6));
  keyboard.CloseWrite();
  const auto taken = Start(keyboard.read_end, screen_out.write_end);
  TerminalSession& terminal = taken->session;
  EXPECT_FALSE(terminal.IsInteractive());
  EXPECT_EQ(terminal.StartCursor(), (Position{1, 1}));
  EXPECT_EQ(terminal.ReadKey(), "a");
  EXPECT_EQ(terminal.PollKey(), "\x1b");
  EXPECT_EQ(terminal.ReadKey(), "[");
  EXPECT_EQ(terminal.PollKey(), "A");
  EXPECT_EQ(terminal.PollKey(), Text(1, '\0'));
  EXPECT_EQ(terminal.ReadKey(), "\xff");
  for (const bool poll : {false, true}) {
    const ProgramEnd end = EndOf([&] { poll ? terminal.PollKey() : terminal.ReadKey(); });
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(end.signal, 0);
  }
  EXPECT_FALSE(Readable(screen_out.read_end, 0ms)) << "no question for the cursor";
}

TEST(PosixTerminalRedirected, ScreenGetsBytesOnlyWhenSomethingChanged) {
  Pipe keyboard;
  Pipe screen_out;
  const auto taken = Start(keyboard.read_end, screen_out.write_end);
  TerminalSession& terminal = taken->session;
  Screen screen;
  screen.PutText("hello");
  terminal.Present(screen);
  ASSERT_TRUE(Readable(screen_out.read_end, 0ms));
  EXPECT_NE(ReadUntil(screen_out.read_end, "hello").find("hello"), std::string::npos);
  terminal.Present(screen);
  EXPECT_FALSE(Readable(screen_out.read_end, 0ms));
}

TEST(PosixTerminalRedirected, AClosedScreenPipeEndsTheProcessAsBySigpipe) {
  Pipe keyboard;
  Pipe screen_out;
  const auto taken = Start(keyboard.read_end, screen_out.write_end);
  TerminalSession& terminal = taken->session;
  screen_out.CloseRead();
  Screen screen;
  screen.PutText("hello");
  const ProgramEnd end = EndOf([&] { terminal.Present(screen); });
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(end.signal, SIGPIPE);
}

TEST(TerminalProbe, LocaleTellsWhetherLinesAreDrawnInUtf8) {
  // LC_ALL, LC_CTYPE and LANG as given (nullptr: unset); the first that is set
  // and not empty decides, and a name that says UTF-8 needs no locale of that
  // name installed.
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"C", nullptr, nullptr, false},
      {"POSIX", nullptr, nullptr, false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, "UTF-8", nullptr, true},
      {nullptr, "UTF-8", "en_US.UTF-8", true},
      {nullptr, "utf8", nullptr, true},
      {nullptr, nullptr, "xx_YY.utf-8", true},
      {nullptr, nullptr, "xx_YY.Utf8@euro", true},
      {"", "", "C.UTF-8", true},
      {"", "C", "C.UTF-8", false},
      {"C", "UTF-8", "C.UTF-8", false},
      {nullptr, nullptr, "xx_YY.ISO-8859-1", false},
      {nullptr, nullptr, "", false},
  };
  const auto set = [](const char* variable, const char* value) {
    if (value != nullptr) {
      setenv(variable, value, 1);
    } else {
      unsetenv(variable);
    }
  };
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    saved.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.lc_all ? c.lc_all : "(unset)") << " / "
                                      << (c.lc_ctype ? c.lc_ctype : "(unset)") << " / "
                                      << (c.lang ? c.lang : "(unset)"));
    set("LC_ALL", c.lc_all);
    set("LC_CTYPE", c.lc_ctype);
    set("LANG", c.lang);
    EXPECT_EQ(LocaleUsesUtf8(), c.utf8);
  }
  for (const auto& [variable, value] : saved) set(variable, value ? value->c_str() : nullptr);
}

}  // namespace
}  // namespace tavrin::platform
