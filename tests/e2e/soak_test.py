#!/usr/bin/env python3
"""Ten thousand games in one process of the real game, through a redirected
keyboard: its memory must not grow.

Usage: soak_test.py PATH-TO-tavrin [unittest arguments]
"""

import fcntl
import os
import shutil
import struct
import subprocess
import tempfile
import termios
import unittest
from pathlib import Path

import e2e_support as e2e
from e2e_support import score_line

GAME = b"1\rq" + b"y"  # level 1, Q at the first guess, and another game
GAMES = 10_000
WARM_UP = 100
RSS_SLACK_KIB = 64


def unread(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


class SoakTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="tavrin-e2e-"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def test_ten_thousand_games_in_one_process(self):
        game = subprocess.Popen([e2e.TAVRIN], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, cwd=self.dir)
        self.addCleanup(e2e.stop, game)
        keyboard = game.stdin.fileno()

        def play(keys):
            """Types `keys` and waits until the game has taken all of them."""
            os.write(keyboard, keys)
            e2e.wait_until(lambda: unread(keyboard) == 0 and e2e.waits_for_key_forever(game.pid)
                           is not False, 3 * e2e.PATIENCE, "the game to take its keys")
            return e2e.vm_kib(game.pid, "VmRSS")

        samples = [play(b"n" + GAME * WARM_UP)]
        start = (samples[0], e2e.vm_kib(game.pid, "VmHWM"))
        played = WARM_UP
        while played < GAMES:
            chunk = min(1000, GAMES - played)
            samples.append(play(GAME * chunk))
            played += chunk
        end = (samples[-1], e2e.vm_kib(game.pid, "VmHWM"))
        print(f"after {WARM_UP} games: VmRSS {start[0]} KiB, VmHWM {start[1]} KiB")
        print(f"after {GAMES} games: VmRSS {end[0]} KiB, VmHWM {end[1]} KiB")
        print("VmRSS on the way:", " ".join(map(str, samples)))

        _, errors = game.communicate(b"1\rqn", timeout=e2e.PATIENCE)
        self.assertEqual(game.returncode, 0, errors)
        self.assertLessEqual(end[0], start[0] + RSS_SLACK_KIB)
        self.assertLessEqual(end[1], start[1] + RSS_SLACK_KIB)
        self.assertEqual((self.dir / "HISCORE.DAT").read_bytes(), score_line(0))


if __name__ == "__main__":
    e2e.main(needs=())
