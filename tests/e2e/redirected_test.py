#!/usr/bin/env python3
"""The real game with its keyboard and screen redirected: output into a pipe
that nobody reads any more, and a megabyte of random keys typed ahead.

Usage: redirected_test.py PATH-TO-tavrin [unittest arguments]
"""

import os
import random
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import e2e_support as e2e
from e2e_support import WHOLE_LINE, score_line


class Finished:
    """How a child process ended: its exit code as subprocess gives it
    (negative for a signal), its CPU time, and its peak resident set as last
    seen while it ran (the rusage figure would count the forked test runner)."""

    def __init__(self, status, usage, peak_kib):
        self.code = os.waitstatus_to_exitcode(status)
        self.cpu = usage.ru_utime + usage.ru_stime
        self.peak_kib = peak_kib


def game_peak_kib(pid):
    """VmHWM of the game; 0 before it runs the game's binary or after it ended."""
    try:
        if os.readlink(f"/proc/{pid}/exe") != os.path.realpath(e2e.TAVRIN):
            return 0
        return e2e.vm_kib(pid, "VmHWM")
    except (FileNotFoundError, ProcessLookupError, KeyError):
        return 0


def finish(process, timeout):
    """Waits for `process` within `timeout` seconds (killing it after that)."""
    deadline = time.monotonic() + timeout
    peak_kib = 0
    while True:
        peak_kib = max(peak_kib, game_peak_kib(process.pid))
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            process.returncode = os.waitstatus_to_exitcode(status)
            return Finished(status, usage, peak_kib)
        if time.monotonic() > deadline:
            e2e.stop(process)
            raise AssertionError(f"the game did not end within {timeout} s")
        time.sleep(0.01)


class RedirectedTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="tavrin-e2e-"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def spawn(self, stdin, stdout):
        process = subprocess.Popen([e2e.TAVRIN], stdin=stdin, stdout=stdout,
                                   stderr=subprocess.DEVNULL, cwd=self.dir)
        self.addCleanup(e2e.stop, process)
        return process

    def keys_file(self, keys):
        path = self.dir / "keys"
        path.write_bytes(keys)
        return open(path, "rb")

    def test_output_into_a_pipe_that_nobody_reads(self):
        # The keyboard stays open and silent: only the dead output can end the game.
        for moment in ("before the first screen", "during the game"):
            with self.subTest(moment=moment):
                keyboard_read, keyboard = os.pipe()
                screen, screen_write = os.pipe()
                if moment == "before the first screen":
                    os.close(screen)
                process = self.spawn(keyboard_read, screen_write)
                os.close(keyboard_read)
                os.close(screen_write)
                try:
                    if moment == "during the game":
                        shown = b""
                        deadline = time.monotonic() + e2e.PATIENCE
                        while b"Do you want instructions?" not in shown:
                            self.assertLess(time.monotonic(), deadline, "no title screen")
                            if select.select([screen], [], [], 0.1)[0]:
                                shown += os.read(screen, 65536)
                        os.close(screen)
                        os.write(keyboard, b"y")  # the instructions page has nowhere to go
                    ended = finish(process, 2.0)
                finally:
                    os.close(keyboard)
                self.assertIn(ended.code, (0, -signal.SIGPIPE))
                self.assertLess(ended.cpu, 0.5)
                self.assertEqual((self.dir / "HISCORE.DAT").read_bytes(), score_line(0))

    def test_a_megabyte_of_random_keys_typed_ahead(self):
        # What the game takes while it waits at the title.
        keyboard_read, keyboard = os.pipe()
        process = self.spawn(keyboard_read, subprocess.DEVNULL)
        os.close(keyboard_read)
        waiting = e2e.wait_until(lambda: e2e.waits_for_key_forever(process.pid) is not False
                                 and game_peak_kib(process.pid), e2e.PATIENCE,
                                 "the title screen")
        os.close(keyboard)
        self.assertEqual(finish(process, 10.0).code, 0)

        # Every byte but the ones that could leave the game: "n" and "N" are
        # left out, and every Enter comes after a "y", which has left the
        # question that an Enter would answer with "N".
        noise = random.Random(1).randbytes(1 << 20)
        flood = noise.replace(b"n", b"").replace(b"N", b"").replace(b"\r", b"y\r")
        with self.keys_file(flood) as keys:
            ended = finish(self.spawn(keys, subprocess.DEVNULL), 60.0)
            read = os.lseek(keys.fileno(), 0, os.SEEK_CUR)
        print(f"peak RSS {ended.peak_kib} KiB after {len(flood)} keys "
              f"({waiting} KiB at the title), {ended.cpu:.2f} s of CPU")
        self.assertEqual(ended.code, 0)
        self.assertEqual(read, len(flood), "the game ended before its keys")
        self.assertLess(ended.peak_kib, waiting + 1024)
        self.assertRegex((self.dir / "HISCORE.DAT").read_bytes(), WHOLE_LINE)


if __name__ == "__main__":
    e2e.main(needs=())
