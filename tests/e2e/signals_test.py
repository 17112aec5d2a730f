#!/usr/bin/env python3
"""The real game in a tmux pane when it is told to stop or loses its terminal:
SIGTERM and SIGHUP at the title, at a guess and in the middle of a save, and
the terminal closed under it. The high-score file must hold a whole line
after every one of them.

Usage: signals_test.py PATH-TO-tavrin [unittest arguments]
"""

import os
import re
import signal
import subprocess
import time
from pathlib import Path

import e2e_support as e2e
from e2e_support import FILE_NAME, WHOLE_LINE, GameTest, Player, score_line
from tmux_session import terminal_settings

# Under strace the first sync of the save (of the new file, before it takes the
# old one's place) is held back, time enough to send a signal while it waits.
TRACE = ("strace -o {ctl}/trace -e trace=fsync,fdatasync,rename,renameat,renameat2 "
         "-e inject=fsync,fdatasync:delay_enter=2s:when=1")
# strace has written the start of a sync call, and not its end.
SYNC_ENTERED = re.compile(r"^f(?:data)?sync\(\d+$", re.M)


def first_sync_entered(trace):
    log = trace.read_text() if trace.exists() else ""
    return SYNC_ENTERED.search(log) and "rename" not in log


def at_title(run):
    run.wait_text("Do you want instructions? <r/y/N>", "the title screen")


def at_guess(run):
    player = Player(run)
    player.title_to_board()
    player.enter_level(5)


MOMENTS = (("title", at_title, "Do you want instructions?"),
           ("guess", at_guess, "Enter your guess:"))


class SignalTest(GameTest):
    def test_termination_signals_hand_the_terminal_back(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            for moment, reach, shown in MOMENTS:
                with self.subTest(signal=number.name, moment=moment):
                    run = self.start()
                    reach(run)
                    os.kill(run.pid(), number)
                    self.assertEndedNormally(run, status=128 + number)
                    board = run.board()
                    self.assertTrue(board.shows(shown), "the screen was not kept")
                    self.assertTrue(board.cursor[2], "cursor left hidden")
                    self.assertEqual(run.file_bytes(), score_line(0))


class FatalSignalTest(GameTest):
    def test_every_signal_that_ends_the_game_hands_the_terminal_back(self):
        # Those that come from elsewhere, then those of a fault.
        numbers = (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM,
                   signal.SIGPROF, signal.SIGXCPU, signal.SIGRTMIN, signal.SIGRTMAX,
                   signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                   signal.SIGABRT, signal.SIGTRAP, signal.SIGSYS)
        for number in numbers:
            with self.subTest(signal=signal.Signals(number).name):
                run = self.start()
                at_title(run)
                os.kill(run.pid(), number)
                self.assertEndedNormally(run, status=128 + number)
                board = run.board()
                self.assertTrue(board.shows("Do you want instructions?"), "the screen was not kept")
                self.assertTrue(board.cursor[2], "cursor left hidden")


class SaveInterruptedTest(GameTest):
    def setUp(self):
        if subprocess.run(["strace", "-o", "/dev/null", "true"]).returncode != 0:
            self.skipTest("strace cannot trace here")

    def test_a_signal_in_the_middle_of_a_save(self):
        # -5 is beaten by any game, so a game left at once saves 0.
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGKILL):
            with self.subTest(signal=number.name):
                run = self.start(hiscore=score_line(-5), prefix=TRACE)
                trace = run.ctl / "trace"
                player = Player(run)
                player.title_to_board()
                player.enter_level(1)
                run.keys("q")
                e2e.wait_until(lambda: first_sync_entered(trace), e2e.PATIENCE,
                               "the save to sync its new file")
                os.kill(run.pid(), number)
                if number == signal.SIGKILL:
                    # Nothing can be handed back, but the file is old or new, never half.
                    self.assertEqual(run.status(), 128 + number)
                    self.assertIn(run.file_bytes(), (score_line(-5), score_line(0)))
                    continue
                self.assertEndedNormally(run, status=128 + number)
                self.assertIn(run.file_bytes(), (score_line(-5), score_line(0)))
                self.assertEqual(e2e.left_in(run.play), [FILE_NAME],
                                 "a file was left beside the high-score file")
                # The signal really came before the new file took the old one's place.
                log = trace.read_text()
                arrived = log.index(f"--- {number.name} ")
                renamed = log.find("rename")
                self.assertTrue(renamed == -1 or arrived < renamed, log)


def signal_mask(pid, field):
    """The signals of a /proc/<pid>/status mask such as SigIgn or SigCgt."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            bits = int(line.split()[1], 16)
            return {number for number in signal.Signals if bits >> (number - 1) & 1}
    raise KeyError(field)


class IgnoredSignalTest(GameTest):
    def test_signals_ignored_at_start_stay_ignored(self):
        # As nohup and a shell's background jobs start a program.
        run = self.start(prefix="sh -c 'trap \"\" INT HUP; exec \"$@\"' sh")
        at_title(run)
        pid = run.pid()
        self.assertLessEqual({signal.SIGINT, signal.SIGHUP}, signal_mask(pid, "SigIgn"))
        self.assertLessEqual({signal.SIGTERM, signal.SIGQUIT}, signal_mask(pid, "SigCgt"))
        os.kill(pid, signal.SIGINT)
        os.kill(pid, signal.SIGHUP)
        run.keys("y")
        run.wait_text("Hit any key to begin", "the instructions, the game still going")
        os.kill(pid, signal.SIGTERM)
        self.assertEndedNormally(run, status=128 + signal.SIGTERM)


class StopBurstTest(GameTest):
    def test_a_burst_of_stops_each_answered_by_a_continue_leaves_the_game_playing(self):
        run = self.start()
        at_guess(run)
        pid = run.pid()
        tty = run.session.pane_tty()
        raw = terminal_settings(tty)
        for _ in range(50):
            os.kill(pid, signal.SIGTSTP)
            time.sleep(0.0003)
            os.kill(pid, signal.SIGCONT)
            time.sleep(0.0003)
        # A stop taken before its continue came gives the terminal back for a
        # moment; the game is playing again once it waits for a key in raw mode.
        e2e.wait_until(lambda: e2e.process_state(pid) != "T" and terminal_settings(tty) == raw
                       and e2e.waits_for_key_forever(pid) is not False, e2e.PATIENCE,
                       "the game to wait for a key in raw mode")
        run.keys("7")
        run.wait(lambda board: board.field(13, 26, 3) == "7", "the digit echoed by the game")
        self.assertNotEqual(e2e.process_state(pid), "T", "the game stopped")
        self.assertEqual(terminal_settings(tty), raw, "the terminal left cooked")
        self.assertNotEqual(raw, run.settings("before"))


class LostTerminalTest(GameTest):
    def test_a_closed_terminal_ends_the_game_at_once(self):
        tick = os.sysconf("SC_CLK_TCK")
        for moment, reach, _ in MOMENTS:
            with self.subTest(moment=moment):
                run = self.start()
                reach(run)
                pid = run.pid()
                # Not ended with its terminal, the game would outlive the test.
                self.addCleanup(e2e.kill_left_over, pid, e2e.start_time(pid))
                used = [e2e.cpu_ticks(pid)]
                start = time.monotonic()
                run.session.kill_server()

                def gone():
                    try:
                        used.append(e2e.cpu_ticks(pid))
                    except (FileNotFoundError, ProcessLookupError, IndexError):
                        return True
                    return e2e.process_state(pid) is None
                e2e.wait_until(gone, e2e.PATIENCE, "the game to end with its terminal")
                print(f"{moment}: gone after {e2e.elapsed(start):.3f} s, "
                      f"{(used[-1] - used[0]) / tick:.2f} s of CPU on the way")
                self.assertLessEqual(used[-1] - used[0], tick // 10, "the game spun")
                self.assertRegex(run.file_bytes(), WHOLE_LINE)


if __name__ == "__main__":
    e2e.main(needs=("tmux", "strace"))
