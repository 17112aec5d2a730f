#!/usr/bin/env python3
"""The real game under valgrind's memcheck: short scripted games through a
redirected keyboard, and one on a terminal, with no memory errors and no leaks.

Usage: memcheck_test.py PATH-TO-tavrin [unittest arguments]
"""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import e2e_support as e2e
from e2e_support import GameRun, Player, score_line

SUPPRESSIONS = Path(__file__).resolve().parent / "memcheck.supp"
VALGRIND = ["valgrind", "--error-exitcode=1", "--leak-check=full", "--show-leak-kinds=all",
            "--errors-for-leak-kinds=definite,indirect", f"--suppressions={SUPPRESSIONS}", "-q"]


class MemcheckTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="tavrin-e2e-"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def memcheck(self, keys, prepare=None):
        if prepare:
            prepare(self.dir / "HISCORE.DAT")
        log = self.dir / "valgrind.log"
        result = subprocess.run([*VALGRIND, f"--log-file={log}", e2e.TAVRIN], input=keys,
                                stdout=subprocess.DEVNULL, cwd=self.dir,
                                timeout=e2e.VALGRIND_PATIENCE)
        report = log.read_text()
        self.assertEqual(result.returncode, 0, report)
        self.assertEqual(report, "")

    def test_scripted_games_through_a_redirected_keyboard(self):
        def write(content):
            return lambda path: path.write_bytes(content)
        cases = [
            # Reset declined, instructions, Q at the level, entry beeps and
            # Backspace, a save of 0 over -5, a second game without one.
            ("whole games", write(score_line(-5)),
             b"rny" + b"x" + b"12q3\r" + b"0\r999\r\x08\x08\x0875\r" + b"\x00H50\rq"
             + b"y" + b"10\r250\r125\rq" + b"n"),
            ("resets and a new file", None, b"rYryn" + b"5\rq" + b"\x1bn"),
            ("keys that end in a guess", write(b"abc"), b"n5\r12"),
            ("a file that cannot be made", lambda path: path.mkdir(), b""),
        ]
        for name, prepare, keys in cases:
            with self.subTest(name):
                shutil.rmtree(self.dir / "HISCORE.DAT", ignore_errors=True)
                (self.dir / "HISCORE.DAT").unlink(missing_ok=True)
                self.memcheck(keys, prepare)

    def test_a_game_on_a_terminal(self):
        prefix = " ".join(VALGRIND) + " --log-file={ctl}/valgrind.log"
        run = GameRun(hiscore=score_line(-5), prefix=prefix)
        self.addCleanup(run.close)
        player = Player(run)
        player.title_to_board()
        board = player.enter_level(2)
        run.keys("Up", "F5", "NPage", "C-c")
        if player.guess(50, board).cursor == e2e.LEVEL_PROMPT:  # the number was 50
            player.enter_level(2)
        player.quit_game()
        run.wait_text("Want to play again? <y/N>", timeout=e2e.VALGRIND_PATIENCE)
        run.keys("n")
        report = (run.ctl / "valgrind.log")
        self.assertEqual(run.status(timeout=e2e.VALGRIND_PATIENCE), 0, report.read_text())
        self.assertEqual(report.read_text(), "")
        self.assertEqual(run.settings("after"), run.settings("before"))


if __name__ == "__main__":
    e2e.main(needs=("valgrind", "tmux"))
