// The reference session on a pseudo-terminal: what the program sends, how many
// write calls it makes, the CPU it takes per key press and while it waits, how
// fast it starts, how much memory it holds and how many instructions it runs;
// and what ncurses sends for the same screens. Prints each figure next to the
// bound it should stay within. A missed bound is reported, not failed: the exit
// status is 1 only when the measurement itself could not be made.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/render/renderer.hpp"
#include "console/session/terminal_session.hpp"
#include "curses_replay.hpp"
#include "pty_child.hpp"
#include "reference_session.hpp"
#include "store/score_line.hpp"
#include "support/screen_text.hpp"

namespace tavrin::bench {
namespace {

using std::chrono::duration;
using Milliseconds = duration<double, std::milli>;

constexpr int kDefaultStarts = 20;
// The report prints this span as 2 s in fixed text, so a change here needs one there too.
constexpr auto kIdleSpell = std::chrono::seconds(2);
// Also added to the cursor reply time-out, to bound a start whose query goes unanswered.
constexpr double kStartBoundMs = 5.0;
constexpr double kPeakRssBoundMiB = 4.0;

// The two paths are set by the build. The scripted session needs the fixed clock, since its
// guesses rest on known secrets; start times are taken on the program as installed.
struct Settings {
  std::string player = TAVRIN_FIXED_CLOCK_PATH;  // the game with the clock at midnight
  std::string program = TAVRIN_PATH;             // the game as installed
  int starts = kDefaultStarts;
  bool callgrind = true;
  int show = -1;  // a step whose bytes to print, game and ncurses
};

// One step of the session on the terminal: the start or one key press.
struct Measured {
  std::uint64_t bytes = 0;
  std::uint64_t writes = 0;
  std::uint64_t cpu_ns = 0;
};

// Differences between two samples taken kIdleSpell apart. A program blocked the whole time shows 0
// runs.
struct IdleSpell {
  const char* where;
  std::uint64_t cpu_ns = 0;
  std::uint64_t runs = 0;
  std::uint64_t calls = 0;  // read and write calls
};

// keys has one entry per scripted key, in the same order, and the report indexes both together.
// cpu_ms and exit_status are filled in when the ended program is reaped; -1 stands for no normal
// exit.
struct SessionResult {
  Measured start;
  std::vector<Measured> keys;
  std::vector<IdleSpell> idle;
  std::uint64_t peak_rss_kib = 0;
  double cpu_ms = 0;
  int exit_status = -1;
};

// The bytes as they come out of the master side: the tty turns each line feed
// into a carriage return and a line feed.
std::string AsReceived(const std::string& sent) {
  std::string received;
  for (const char byte : sent) {
    // Without the added carriage return, the comparison with the master side would fail at the
    // first line feed.
    if (byte == '\n') received += '\r';
    received += byte;
  }
  return received;
}

// What the program sends at each step, worked out by the renderer from the
// screens of the session played in memory: the query and the title, then one
// string per key press (the hand-back for the last). `utf8` false draws the
// lines through the DEC Special Graphics set, as outside a UTF-8 locale.
std::vector<std::string> ExpectedOutput(const SessionFrames& frames, bool utf8 = true) {
  // One renderer serves all the screens, since what it sends for one depends on what it has
  // already drawn.
  console::Renderer renderer({console::Screen::kRows, console::Screen::kCols, utf8});
  std::vector<std::string> expected;
  for (const console::Screen& screen : frames.waits) {
    // The cursor position query goes out ahead of the title and nowhere else. Element 0 is thus
    // the start, and element k + 1 answers key k, counted from 0.
    std::string bytes = expected.empty() ? "\x1b[6n" : "";
    renderer.Render(screen, bytes);
    expected.push_back(bytes);
  }
  std::string bytes;
  renderer.Finish(frames.end, bytes);
  expected.push_back(bytes);
  return expected;
}

void Check(bool holds, const std::string& what) {
  if (!holds) throw std::runtime_error(what);
}

// Expects a child that is already waiting for a key; work still under way would be counted as idle
// time.
IdleSpell MeasureIdle(PtyChild& child, const char* where) {
  const ProcessSample before = child.Sample();
  std::this_thread::sleep_for(kIdleSpell);
  const ProcessSample after = child.Sample();
  return {where, after.cpu_ns - before.cpu_ns, after.runs - before.runs,
          after.read_calls + after.write_calls - before.read_calls - before.write_calls};
}

// Sends the keys one at a time and waits for the program to settle after each. Output is compared
// with the renderer's before its cost is recorded, so the figures belong to a session that showed
// the expected screens.
SessionResult PlayOnPty(const Settings& settings, const std::string& dir,
                        const std::vector<KeyPress>& script,
                        const std::vector<std::string>& expected) {
  SessionResult result;
  PtyChild child({{settings.player}, dir, true, std::chrono::milliseconds(5000)});
  Check(AsReceived(expected[0]) == child.AwaitKeyWait(), "the title on the terminal differs");
  ProcessSample before = child.Sample();
  // Nothing is subtracted: the counters run from the start of the process and so hold the whole
  // start-up.
  result.start = {before.bytes_written, before.write_calls, before.cpu_ns};
  result.peak_rss_kib = before.peak_rss_kib;

  bool idle_at_guess = false;
  for (std::size_t k = 0; k < script.size(); ++k) {
    child.Send(script[k].sent);
    const std::string out = child.AwaitKeyWait();
    Check(out == AsReceived(expected[k + 1]), "the terminal shows something else after key " +
                                                  std::to_string(k + 1) + " (" + script[k].what +
                                                  ")");
    ProcessSample after;
    rusage usage{};
    if (child.Ended()) {
      // Reap fills in the sample before the process is gone, so the last key press can be measured
      // like the others.
      const int status = child.Reap(after, usage);
      result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      // Seconds times 1000 plus microseconds over 1000: 0 s and 4500 us give 4.5 ms.
      result.cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
      Check(k + 1 == script.size(), "the program ended before the script");
    } else {
      after = child.Sample();
      // Not done for an ended process, whose VmHWM reads 0.
      result.peak_rss_kib = std::max(result.peak_rss_kib, after.peak_rss_kib);
    }
    result.keys.push_back({after.bytes_written - before.bytes_written,
                           after.write_calls - before.write_calls, after.cpu_ns - before.cpu_ns});
    if (script[k].step == Step::kTitleAnswer) {
      result.idle.push_back(MeasureIdle(child, "on the instructions"));
    } else if (script[k].step == Step::kLevelEnter && !idle_at_guess) {
      result.idle.push_back(MeasureIdle(child, "for a guess"));
      idle_at_guess = true;
    }
    // Sampled again so that an idle spell just measured is not charged to the next key.
    if (!child.Ended()) before = child.Sample();
  }
  Check(child.Ended(), "the program did not end after the last key");
  return result;
}

// Time from the fork to the last byte of the title.
double StartMs(const std::string& program, const std::string& dir, bool answer,
               const std::string& title) {
  // With answer false the cursor query gets no reply, and the program has to go on without one.
  PtyChild child({{program}, dir, answer, std::chrono::milliseconds(5000)});
  const std::string out = child.AwaitKeyWait();
  Check(out == title, "the title of " + program + " differs");
  // Uses the arrival of the last byte, so the time AwaitKeyWait takes to notice the wait is not
  // counted.
  const double ms = Milliseconds(child.LastByteAt() - child.StartedAt()).count();
  child.Terminate();
  return ms;
}

// The peak resident memory of ncurses showing `title` and waiting for a key.
std::uint64_t CursesTitlePeakKib(const std::string& dir, const console::Screen& title) {
  const std::string rows = dir + "/title.txt";
  {
    // The block closes the file, so the rows are written out before the child opens it.
    std::ofstream out(rows);
    for (int row = 1; row <= console::Screen::kRows; ++row) {
      out << testing::RowUtf8(title, row) << '\n';
    }
  }
  PtyChild child({{CURSES_TITLE_PATH, rows}, dir, true, std::chrono::milliseconds(5000)});
  child.AwaitKeyWait();
  const std::uint64_t peak = child.Sample().peak_rss_kib;
  child.Terminate();
  return peak;
}

// Sorts a copy, so the caller's order stays. Needs at least one value; 1, 2, 3 give 2, and 1, 2,
// 3, 4 give 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The session once more under callgrind; the total of instructions executed.
std::optional<std::uint64_t> InstructionsUnderCallgrind(const Settings& settings,
                                                        const std::string& dir,
                                                        const std::vector<KeyPress>& script) {
  const std::string out_file = dir + "/callgrind.out";
  {
    // Callgrind slows the program many times over, so a step gets 60 s here instead of 5.
    PtyChild child({{"valgrind", "-q", "--tool=callgrind", "--callgrind-out-file=" + out_file,
                     settings.player},
                    dir,
                    true,
                    std::chrono::milliseconds(60000)});
    child.AwaitKeyWait();
    for (const KeyPress& key : script) {
      // A child that ends early, as when valgrind cannot be started, leaves the figure unmeasured
      // and does not stop the benchmark.
      if (child.Ended()) return std::nullopt;
      child.Send(key.sent);
      child.AwaitKeyWait();
    }
    ProcessSample last;
    rusage usage{};
    // Callgrind writes its totals as the program exits, so the file is read after the reaping.
    if (!child.Ended() || child.Reap(last, usage) != 0) return std::nullopt;
  }
  std::ifstream file(out_file);
  std::string line;
  std::optional<std::uint64_t> total;
  while (std::getline(file, line)) {
    for (const char* label : {"totals: ", "summary: "}) {
      // stoull stops at the first character after the number that is no digit, so "totals: 1234"
      // gives 1234. With several matching lines the last one counts.
      if (line.rfind(label, 0) == 0) total = std::stoull(line.substr(std::strlen(label)));
    }
  }
  return total;
}

// Control bytes as C escapes, so that a step's bytes can be read.
std::string Escaped(const std::string& bytes) {
  std::string text;
  for (const char byte : bytes) {
    // As a signed char, a UTF-8 byte such as 0xc3 would be negative and pass for a control byte
    // below 32. Unsigned it is 195 and goes through unchanged.
    const auto code = static_cast<unsigned char>(byte);
    if (code == 0x1b) {
      text += "\\e";
    } else if (code < 32 || code == 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", code);
      text += escape;
    } else {
      text += byte;
    }
  }
  return text;
}

const char* Verdict(bool within) {
  return within ? "ok" : "MISSED";
}

std::string KeyName(const std::string& sent) {
  if (sent == "\r") return "Enter";
  if (sent == "\x7f") return "Bksp";
  if (sent == " ") return "Space";
  return "'" + sent + "'";
}

// The bound is text for the table, while within is worked out by the caller, so the two must be
// changed together. When within is empty, the verdict column stays blank.
void PrintFigure(const char* what, const std::string& value, const std::string& bound,
                 std::optional<bool> within) {
  std::printf("  %-44s %-30s %-12s %s\n", what, value.c_str(), bound.c_str(),
              within ? Verdict(*within) : "");
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// With %.0f, 120 and 240 give "120 / 240 = 0.50". A ncurses figure of 0 gives a ratio of 0 instead
// of a division by it.
std::string Ratio(double game, double curses, const char* format) {
  return Format(format, game) + " / " + Format(format, curses) + " = " +
         Format("%.2f", curses > 0 ? game / curses : 0);
}

// Means over the key presses of each kind.
void PrintByStep(const std::vector<KeyPress>& script, const SessionResult& session,
                 const CursesBytes& curses) {
  std::printf("\n  %-17s %6s %12s %12s %11s %12s\n", "step", "keys", "bytes, mean", "ncurses",
              "writes, max", "cpu_us, mean");
  // Runs up to kLeave, so a step added after it in the enum would be missing from the table.
  for (int kind = 0; kind <= static_cast<int>(Step::kLeave); ++kind) {
    const auto step = static_cast<Step>(kind);
    int keys = 0;
    double bytes = 0;
    double curses_bytes = 0;
    double cpu_us = 0;
    std::uint64_t most_writes = 0;
    for (std::size_t k = 0; k < script.size(); ++k) {
      if (script[k].step != step) continue;
      ++keys;
      bytes += static_cast<double>(session.keys[k].bytes);
      curses_bytes += static_cast<double>(curses.frames[k + 1].size());
      cpu_us += static_cast<double>(session.keys[k].cpu_ns) / 1e3;
      most_writes = std::max(most_writes, session.keys[k].writes);
    }
    // Also keeps the means below from dividing by zero.
    if (keys == 0) continue;
    std::printf("  %-17s %6d %12.1f %12.1f %11llu %12.1f\n", StepName(step), keys, bytes / keys,
                curses_bytes / keys, static_cast<unsigned long long>(most_writes), cpu_us / keys);
  }
}

// Works out in memory what should be sent, then measures the real programs, then prints. The
// in-memory part comes first because the runs on the pseudo-terminal are checked against its
// output and the ncurses replay is set beside their figures.
int Run(const Settings& settings) {
  const std::vector<KeyPress> script = ReferenceScript();
  const SessionFrames frames = PlayInMemory(script);
  Check(frames.file_writes == 0, "the session writes HISCORE.DAT");
  const std::vector<std::string> expected = ExpectedOutput(frames);
  std::vector<console::Screen> screens = frames.waits;
  console::Screen end = frames.end;
  end.SetCursorVisible(true);  // the hand-back shows the cursor
  // The end screen makes this list as long as expected, so one index picks the same step in both.
  screens.push_back(end);
  const CursesBytes curses = ReplayThroughCurses(screens);
  // Returns before a directory is made or a child started. Step 0 is the start, step 1 the first
  // key.
  if (settings.show >= 0) {
    const auto step = static_cast<std::size_t>(settings.show);
    Check(step < expected.size(), "there is no step " + std::to_string(step));
    std::printf("game:    %s\nncurses: %s\n", Escaped(expected[step]).c_str(),
                Escaped(curses.frames[step]).c_str());
    return 0;
  }

  char dir_template[] = "/tmp/tavrin-bench-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable array, not a
  // literal.
  Check(mkdtemp(dir_template) != nullptr, "cannot make a directory for HISCORE.DAT");
  const std::string dir = dir_template;
  // The temporary stream is closed at the end of the statement, so the score is in place before
  // the first child starts.
  std::ofstream(dir + "/HISCORE.DAT", std::ios::binary) << store::ScoreLine(kStoredHighScore);

  // Starts first, while nothing else of the run has warmed or loaded anything.
  const std::string title = AsReceived(expected[0]);
  StartMs(settings.program, dir, true, title);  // brings the binary into the page cache
  std::vector<double> starts;
  for (int i = 0; i < settings.starts; ++i) {
    starts.push_back(StartMs(settings.program, dir, true, title));
  }
  // A single run, unlike the median of the answered starts; it includes any wait for the missing
  // reply.
  const double unanswered_ms = StartMs(settings.program, dir, false, title);

  const SessionResult session = PlayOnPty(settings, dir, script, expected);
  const std::uint64_t curses_peak_kib = CursesTitlePeakKib(dir, frames.waits.front());

  std::optional<std::uint64_t> instructions;
  if (settings.callgrind) instructions = InstructionsUnderCallgrind(settings, dir, script);
  // The children run in this directory and callgrind's file lies there, so it is removed after the
  // last use.
  std::filesystem::remove_all(dir);

  std::printf("Reference session: %zu key presses, clock at midnight, HISCORE.DAT holding %.0f\n",
              script.size(), static_cast<double>(kStoredHighScore));
  std::printf("Game: bytes and write calls the program made, CPU time it took, for each key\n");
  std::printf("press until it waited again; ncurses: bytes for the same screen.\n\n");
  std::printf("  %3s  %-6s %-17s %6s %6s %8s %8s  %s\n", "#", "key", "step", "bytes", "writes",
              "cpu_us", "ncurses", "what");
  std::printf("  %3d  %-6s %-17s %6llu %6llu %8.1f %8zu  %s\n", 0, "-", "start",
              static_cast<unsigned long long>(session.start.bytes),
              static_cast<unsigned long long>(session.start.writes),
              static_cast<double>(session.start.cpu_ns) / 1e3, curses.frames[0].size(),
              "the cursor query and the title");
  for (std::size_t k = 0; k < script.size(); ++k) {
    const Measured& key = session.keys[k];
    std::printf("  %3zu  %-6s %-17s %6llu %6llu %8.1f %8zu  %s\n", k + 1,
                KeyName(script[k].sent).c_str(), StepName(script[k].step),
                static_cast<unsigned long long>(key.bytes),
                static_cast<unsigned long long>(key.writes), static_cast<double>(key.cpu_ns) / 1e3,
                curses.frames[k + 1].size(), script[k].what.c_str());
  }

  PrintByStep(script, session, curses);

  std::uint64_t game_total = session.start.bytes;
  std::uint64_t most_writes = 0;
  std::uint64_t wrong_game = 0;
  std::uint64_t wrong_curses = 0;
  int wrong_guesses = 0;
  for (std::size_t k = 0; k < script.size(); ++k) {
    game_total += session.keys[k].bytes;
    // The last key is left out because its farewell and hand-back get a figure of their own.
    if (k + 1 < script.size()) most_writes = std::max(most_writes, session.keys[k].writes);
    if (script[k].step == Step::kWrongGuess) {
      wrong_game += session.keys[k].bytes;
      wrong_curses += curses.frames[k + 1].size();
      ++wrong_guesses;
    }
  }
  std::size_t curses_total = 0;
  // Leaving out the newterm and endwin bytes makes the ncurses total smaller and so the game's
  // bound tighter.
  for (const std::string& bytes : curses.frames) curses_total += bytes.size();
  const double wrong_game_mean = static_cast<double>(wrong_game) / wrong_guesses;
  const double wrong_curses_mean = static_cast<double>(wrong_curses) / wrong_guesses;
  const double start_median = Median(starts);
  const double peak_mib = static_cast<double>(session.peak_rss_kib) / 1024;
  // The program may use up its whole wait for the reply and still gets the normal start bound on
  // top.
  const double unanswered_bound =
      static_cast<double>(console::TerminalSession::kCursorReplyTimeout.count()) + kStartBoundMs;

  std::printf("\nncurses also sent %zu bytes in newterm and %zu in endwin, counted in no figure.\n",
              curses.start, curses.end);
  std::printf("\n  %-44s %-30s %-12s %s\n", "figure", "value", "bound", "");
  PrintFigure("bytes sent, whole session (game / ncurses)",
              Ratio(static_cast<double>(game_total), static_cast<double>(curses_total), "%.0f"),
              "<= ncurses", game_total <= curses_total);
  std::size_t dec_total = 0;
  for (const std::string& bytes : ExpectedOutput(frames, false)) dec_total += bytes.size();
  PrintFigure("bytes sent outside UTF-8 (DEC line drawing)", std::to_string(dec_total), "-",
              std::nullopt);
  PrintFigure(("bytes per wrong guess, mean of " + std::to_string(wrong_guesses)).c_str(),
              Ratio(wrong_game_mean, wrong_curses_mean, "%.1f"), "<= ncurses",
              wrong_game_mean <= wrong_curses_mean);
  PrintFigure("write calls per key press, most", std::to_string(most_writes), "<= 1",
              most_writes <= 1);
  PrintFigure("write calls at the start (query, title)", std::to_string(session.start.writes),
              "<= 2", session.start.writes <= 2);
  PrintFigure("write calls at the end (farewell, hand-back)",
              std::to_string(session.keys.back().writes), "<= 1", session.keys.back().writes <= 1);
  for (const IdleSpell& spell : session.idle) {
    const std::string what = "CPU over 2 s of waiting " + std::string(spell.where);
    // The verdict rests on the runs alone: a program that stays blocked is not put on a CPU. CPU
    // time and calls are there to read.
    PrintFigure(what.c_str(),
                Format("%.1f us", static_cast<double>(spell.cpu_ns) / 1e3) + ", " +
                    std::to_string(spell.runs) + " runs, " + std::to_string(spell.calls) + " calls",
                "0 runs", spell.runs == 0);
  }
  PrintFigure(("start to complete title, median of " + std::to_string(starts.size())).c_str(),
              Format("%.2f ms", start_median), Format("< %.0f ms", kStartBoundMs),
              start_median < kStartBoundMs);
  PrintFigure(
      "start, the terminal never answers the query",
      Format("%.1f ms", unanswered_ms) + Format(" (%.1f ms more)", unanswered_ms - start_median),
      Format("<= %.0f ms", unanswered_bound), unanswered_ms <= unanswered_bound);
  PrintFigure("peak resident memory (VmHWM)", Format("%.2f MiB", peak_mib),
              Format("< %.0f MiB", kPeakRssBoundMiB), peak_mib < kPeakRssBoundMiB);
  // The game's peak covers the session up to its last wait for a key, the ncurses one the title
  // alone.
  PrintFigure("peak resident memory, KiB (game / ncurses title)",
              Ratio(static_cast<double>(session.peak_rss_kib), static_cast<double>(curses_peak_kib),
                    "%.0f"),
              "<= ncurses", session.peak_rss_kib <= curses_peak_kib);
  // These sums leave out the start, which the whole-session time further down includes, as that
  // comes from the rusage of the reaped process.
  std::uint64_t key_cpu_ns = 0;
  std::uint64_t most_key_cpu_ns = 0;
  for (const Measured& key : session.keys) {
    key_cpu_ns += key.cpu_ns;
    most_key_cpu_ns = std::max(most_key_cpu_ns, key.cpu_ns);
  }
  PrintFigure("CPU time per key press, mean / most",
              Format("%.1f us", static_cast<double>(key_cpu_ns) / 1e3 /
                                    static_cast<double>(session.keys.size())) +
                  Format(" / %.1f us", static_cast<double>(most_key_cpu_ns) / 1e3),
              "-", std::nullopt);
  PrintFigure("CPU time, whole session", Format("%.1f ms", session.cpu_ms), "-", std::nullopt);
  PrintFigure("instructions executed (callgrind Ir)",
              instructions ? std::to_string(*instructions) : "not measured", "-", std::nullopt);
  PrintFigure("exit status", std::to_string(session.exit_status), "0", session.exit_status == 0);
  return 0;
}

}  // namespace
}  // namespace tavrin::bench

int main(int argc, char** argv) {
  tavrin::bench::Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-callgrind") {
      settings.callgrind = false;
    } else if (arg.rfind("--show=", 0) == 0) {
      // atoi gives 0 for text that is no number, which shows the start; a negative number leaves
      // the full run on.
      settings.show = std::atoi(arg.c_str() + 7);
    } else if (arg.rfind("--starts=", 0) == 0) {
      // At least one start, since Median cannot take an empty list.
      settings.starts = std::max(1, std::atoi(arg.c_str() + 9));
    } else {
      std::fprintf(stderr, "usage: %s [--starts=N] [--no-callgrind] [--show=STEP]\n", argv[0]);
      return 2;
    }
  }
  // Failed checks arrive here as exceptions; missed bounds do not and leave the status at 0.
  try {
    return tavrin::bench::Run(settings);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "session_bench: %s\n", failure.what());
    return 1;
  }
}
