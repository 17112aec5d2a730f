#!/usr/bin/env python3
"""The Windows game on wine's console against the Unix game in a terminal.

console_driver plays the Windows build (its clock fixed at midnight) on wine's
console through the console's input records and cells, and records every key
it typed and every screen the game waited on. The Unix build's fixed-clock
game is then given the same keys in a tmux pane of 80 x 25, and each recorded
screen must show there cell for cell, cursor included. Both must leave the
same HISCORE.DAT, the line of the first game's score, and end with status 0.

Usage: console_e2e_test.py --wine-prefix DIR --driver EXE --game EXE --reference PATH

Skipped (exit 77) when wine, script, tmux or flock is missing, unless
TAVRIN_REQUIRE_WINE=1 (as in CI), which makes that a failure.
"""

import argparse
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "e2e"))
import e2e_support as e2e  # noqa: E402

SKIPPED = 77
DRIVER_TIMEOUT = 240  # seconds; a game takes a few under wine
# The driver's key names as tmux names them.
TMUX_KEYS = {"PgDn": "NPage"}

ARGS = None


def windows_path(path):
    """A Linux path as wine's drive Z: shows it."""
    return "Z:" + str(path).replace("/", "\\")


def parse_record(text):
    """The driver's record as a list of entries: ("keys", [names]),
    ("screen", name, rows, (col, row, visible)), and (word, value) for the rest."""
    entries = []
    lines = iter(text.splitlines())
    for line in lines:
        word, _, rest = line.partition(" ")
        if word == "keys":
            entries.append(("keys", rest.split()))
        elif word == "screen":
            rows = [next(lines)[1:].rstrip() for _ in range(25)]
            _, col, row, visible = next(lines).split()
            entries.append(("screen", rest, rows, (int(col), int(row), visible == "1")))
        else:
            entries.append((word, rest))
    return entries


class ConsoleTest(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="tavrin-wine-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def play_on_wine(self, scenario):
        play = self.root / "play"
        play.mkdir()
        runner = HERE / "run_under_wine.sh"
        command = " ".join([
            "sh", str(runner), ARGS.wine_prefix, ARGS.driver,
            f"'{windows_path(ARGS.game)}'", "record.txt", scenario])
        with open(self.root / "console.log", "wb") as log:
            # script gives wine's console a terminal of its own to draw on.
            finished = subprocess.run(["script", "-q", "-e", "-c", command, "/dev/null"],
                                      cwd=play, stdin=subprocess.DEVNULL, stdout=log,
                                      stderr=subprocess.STDOUT, timeout=DRIVER_TIMEOUT)
        record = (play / "record.txt").read_text(encoding="utf-8") \
            if (play / "record.txt").exists() else ""
        self.assertEqual(finished.returncode, 0, "the driver failed:\n" + record[-3000:])
        file = play / e2e.FILE_NAME
        return parse_record(record), file.read_bytes() if file.is_file() else None

    def replay_on_unix(self, entries):
        e2e.TAVRIN = ARGS.reference
        run = e2e.GameRun()
        self.addCleanup(run.close)
        for entry in entries:
            if entry[0] == "keys":
                run.keys(*(TMUX_KEYS.get(name, name) for name in entry[1]))
            elif entry[0] == "screen":
                _, name, rows, cursor = entry
                self.assertSame(run, name, rows, cursor)
        self.assertEqual(run.status(), 0, run.errors())
        return run.file_bytes()

    def assertSame(self, run, name, rows, cursor):
        # A hidden cursor may stand anywhere: the Unix renderer parks it where
        # the next write is cheapest.
        def same(board):
            return [row.rstrip() for row in board.rows] == rows and (
                board.cursor == cursor or not (cursor[2] or board.cursor[2]))
        try:
            run.wait(same, f"the screen '{name}' as the Windows console showed it")
        except AssertionError as differs:
            shown = run.board()
            diff = [f"row {i + 1:2}: windows {w!r}\n        unix    {u.rstrip()!r}"
                    for i, (w, u) in enumerate(zip(rows, shown.rows)) if w != u.rstrip()]
            self.fail(f"{differs}\ncursor: windows {cursor}, unix {shown.cursor}\n"
                      + "\n".join(diff))

    @staticmethod
    def words(entries):
        return dict(entry for entry in entries if entry[0] not in ("keys", "screen", "note"))

    def test_a_whole_session_shows_as_on_unix(self):
        entries, windows_file = self.play_on_wine("session")
        words = self.words(entries)
        self.assertNotIn("failed", words)
        screens = [entry[1] for entry in entries if entry[0] == "screen"]
        self.assertEqual(screens[:2], ["title", "board"])
        self.assertEqual(screens[-3:], ["quit", "farewell", "after exit"])
        self.assertEqual(words["exit"], "0")
        total = int(words["total"])
        self.assertGreater(total, 0)
        # The first game's score, saved when it ended, and kept by the second.
        self.assertEqual(bytes.fromhex(words["file"]), e2e.score_line(total))
        self.assertEqual(windows_file, e2e.score_line(total))

        unix_file = self.replay_on_unix(entries)
        self.assertEqual(unix_file, windows_file)

    def test_a_window_too_small_shows_the_notice_and_then_the_game_exactly(self):
        entries, _ = self.play_on_wine("resize")
        words = self.words(entries)
        self.assertNotIn("failed", words)
        self.assertEqual(words["exit"], "0")
        notes = [entry[1] for entry in entries if entry[0] == "note"]
        self.assertEqual(notes, ["at start", "while the title waits"])
        # The key typed while the notice showed took effect; every screen the
        # window showed once it was large enough is the Unix game's.
        self.replay_on_unix(entries)

    def test_q_at_the_notice_of_a_window_too_small_gives_up(self):
        entries, file = self.play_on_wine("give-up")
        words = self.words(entries)
        self.assertNotIn("failed", words)
        self.assertEqual(words["exit"], "1")
        self.assertIsNone(file)
        # The notice is gone again: the window shows what it showed before.
        after = next(entry for entry in entries if entry[:2] == ("screen", "after exit"))
        self.assertFalse(any("This needs a terminal" in row for row in after[2]))

    def test_a_failed_start_reports_below_what_the_console_showed(self):
        entries, _ = self.play_on_wine("failure")
        words = self.words(entries)
        self.assertNotIn("failed", words)
        self.assertEqual(words["exit"], "0")
        report = next(entry for entry in entries if entry[:2] == ("screen", "failure report"))
        rows = report[2]
        self.assertEqual(rows[0], "found on the console \u2500 before the game")
        # The cursor stood on row 4: the message on the row below it.
        self.assertEqual(rows[3:7], ["", "Path/File access error", "",
                                     "Hit any key to return to system"])

    def test_redirected_input_and_output_work_as_on_unix(self):
        play = self.root / "play"
        play.mkdir()
        runner = HERE / "run_under_wine.sh"
        # The title, a game of one round left with Q, no other game.
        keys = b"n1\rqn"
        for typed, farewell in ((keys, True), (b"n", False)):
            finished = subprocess.run(["sh", str(runner), ARGS.wine_prefix, ARGS.game],
                                      cwd=play, input=typed, capture_output=True,
                                      timeout=DRIVER_TIMEOUT)
            self.assertEqual(finished.returncode, 0, finished.stderr)
            # The bytes a terminal would be sent, box drawing in UTF-8.
            shown = finished.stdout.decode("utf-8")
            self.assertIn("TAVRIN  v2.20", shown)
            self.assertIn("\u250c", shown)
            self.assertEqual("Thank-you for playing Tavrin  v2.20" in shown, farewell)
            # The end of the input ends the game as a normal end does.
            self.assertEqual((play / e2e.FILE_NAME).read_bytes(), e2e.score_line(0))

    def test_alone_on_its_console_the_game_waits_for_a_key_after_the_farewell(self):
        # Started by wine in a terminal, the game is the only process of its
        # console, as a double-clicked one is. (wine's console draws the
        # farewell only once the game has read its key.)
        play = self.root / "play"
        play.mkdir()
        pid, master = pty.fork()
        if pid == 0:
            os.chdir(play)
            os.execvp("sh", ["sh", str(HERE / "run_under_wine.sh"), ARGS.wine_prefix, ARGS.game])
        self.addCleanup(os.close, master)
        self.addCleanup(e2e.kill_left_over, pid, e2e.start_time(pid))
        shown = bytearray()

        def read():
            while select.select([master], [], [], 0)[0]:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                shown.extend(chunk)
            return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", bytes(shown))

        def ended():
            finished, status = os.waitpid(pid, os.WNOHANG)
            return (status,) if finished else None

        for keys, then in ((b"", b"instructions?"), (b"n", b"Enter level"),
                           (b"1\r", b"Enter your guess"), (b"q", b"play again")):
            os.write(master, keys)
            try:
                e2e.wait_until(lambda: then in read(), DRIVER_TIMEOUT, then.decode())
            except AssertionError as missing:
                self.fail(f"{missing}; shown: {bytes(shown[-500:])!r}")
        os.write(master, b"n")
        # Waiting: alive, with nothing more shown, at ten looks in a row.
        looks = []

        def settled():
            self.assertIsNone(ended(), "the game ended before its key")
            looks.append(len(read()))
            return len(looks) >= 10 and len(set(looks[-10:])) == 1
        e2e.wait_until(settled, DRIVER_TIMEOUT, "the game to wait after the farewell")
        os.write(master, b"x")
        (status,) = e2e.wait_until(ended, DRIVER_TIMEOUT, "the game to end after its key")
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertIn(b"for playing Tavrin  v2.20", read())


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("--wine-prefix", "--driver", "--game", "--reference"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    required = os.environ.get("TAVRIN_REQUIRE_WINE") == "1"
    missing = [tool for tool in ("wine", "script", "tmux", "flock") if shutil.which(tool) is None]
    reasons = [f"{', '.join(missing)} not installed"] if missing else []
    if not os.access(ARGS.reference, os.X_OK):
        # The build makes it with the machine's own compiler: not a tool missing.
        print(f"failed: the Unix program to compare with ({ARGS.reference}) was not built")
        sys.exit(1)
    if reasons:
        print(("failed: " if required else "skipped: ") + "; ".join(reasons))
        sys.exit(1 if required else SKIPPED)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
