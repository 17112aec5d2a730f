#!/usr/bin/env python3
"""tavrin.exe alone on its console, as a double click starts it: wine runs it
straight in a tmux pane, whose console closes with the process. In a pane of
80 x 25, after N the farewell must be on the screen, the cursor shown below
it, with the game still there; one more key then ends it with status 0. In a
pane too small, the notice shows, and a lone Esc, which wine's console gives
as the key with no character, gives up as Q does.

Usage: alone_on_console_test.py --wine-prefix DIR --exe tavrin.exe

Skipped (exit 77) when wine, flock or tmux is missing, unless
TAVRIN_REQUIRE_WINE=1 (as in CI), which makes that a failure.
"""

import argparse
import os
import shlex
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "support"))
from patience import PATIENCE  # noqa: E402
from tmux_session import TmuxSession  # noqa: E402

SKIPPED = 77
# Wine may take a while to start on a loaded machine.
WINE_PATIENCE = 3 * PATIENCE
FAREWELL = "       Thank-you for playing Tavrin  v2.20"

ARGS = None


class AloneOnConsoleTest(unittest.TestCase):
    def setUp(self):
        self.directory = Path(tempfile.mkdtemp(prefix="tavrin-alone-"))
        self.addCleanup(shutil.rmtree, self.directory, ignore_errors=True)

    def start(self, width=80, height=25):
        command = " ".join(shlex.quote(str(part)) for part in
                           ("sh", HERE / "run_under_wine.sh", ARGS.wine_prefix, ARGS.exe))
        self.pane = TmuxSession(command, width=width, height=height, cwd=self.directory)
        self.addCleanup(self.pane.kill_server)

    def settled(self, matches, what):
        """The pane's rows and cursor once two readings in a row agree and match."""
        last = []

        def reading():
            return self.pane.capture(), self.pane.cursor()

        def same_twice(rows):
            first = (rows, self.pane.cursor())
            again = reading()
            last[:] = [again]
            return first == again and matches(*again)
        self.pane.wait_for_screen(same_twice, timeout=WINE_PATIENCE, what=what)
        return last[0]

    def test_the_farewell_stays_up_until_one_more_key(self):
        self.start()
        self.settled(lambda rows, cursor: "Do you want instructions? <r/y/N>" in rows[9],
                     "the title screen")
        self.pane.send_keys("n")
        self.settled(lambda rows, cursor: cursor == (21, 17, True), "the level prompt")
        self.pane.send_keys("1", "Enter")
        self.settled(lambda rows, cursor: cursor == (26, 13, True), "the guess prompt")
        self.pane.send_keys("q")
        self.settled(lambda rows, cursor: rows[20].startswith("       Want to play again?"),
                     "the play-again question")
        self.pane.send_keys("n")
        rows, cursor = self.settled(lambda rows, cursor: rows[20] == FAREWELL, "the farewell")
        self.assertEqual(cursor, (1, 22, True))
        self.assertEqual(self.pane.display("#{pane_dead}"), "0", "the game ended before the key")
        self.pane.send_keys("x")
        self.assertEqual(self.pane.exit_status(timeout=WINE_PATIENCE), 0)
        self.assertEqual(self.pane.capture()[20], FAREWELL)

    def test_a_lone_esc_at_the_notice_gives_up(self):
        self.start(width=60, height=20)
        self.settled(lambda rows, cursor: rows[0].startswith("This needs a terminal of 80 x 25;"),
                     "the notice of a window too small")
        self.pane.send_keys("Escape")
        self.assertEqual(self.pane.exit_status(timeout=WINE_PATIENCE), 1)
        self.assertFalse((self.directory / "HISCORE.DAT").exists())


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-prefix", required=True)
    parser.add_argument("--exe", required=True)
    ARGS, rest = parser.parse_known_args()
    for tool in ("wine", "flock", "tmux"):
        if shutil.which(tool) is None:
            if os.environ.get("TAVRIN_REQUIRE_WINE") == "1":
                print(f"failed: {tool} is not installed")
                return 1
            print(f"skipped: {tool} is not installed")
            return SKIPPED
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
