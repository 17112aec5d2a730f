#!/usr/bin/env python3
"""The real game on a pseudo-terminal whose reader stops reading: once a write
of the game has to wait for room, SIGTERM, SIGHUP and SIGINT still end it
within a second, by that signal.

Usage: stalled_terminal_test.py PATH-TO-tavrin [unittest arguments]
"""

import fcntl
import os
import platform
import pty
import select
import shutil
import signal
import struct
import tempfile
import termios
import time
import unittest
from pathlib import Path

import e2e_support as e2e

# System calls in which a process waits for room to write, by architecture:
# (number, index of the argument that must be set, or None).
_WRITE_WAITS = {
    "x86_64": [(1, None), (270, 2), (23, 2), (7, None)],
    "aarch64": [(64, None), (72, 2), (73, None)],
}


def waits_to_write(pid):
    words = Path(f"/proc/{pid}/syscall").read_text().split()
    if not words or words[0] in ("running", "-1"):
        return False
    for number, argument in _WRITE_WAITS[platform.machine()]:
        if int(words[0]) == number:
            return argument is None or int(words[1 + argument], 16) != 0
    return False


def written_bytes(pid):
    for line in Path(f"/proc/{pid}/io").read_text().splitlines():
        if line.startswith("wchar:"):
            return int(line.split()[1])
    raise KeyError("wchar")


class StalledTerminalTest(unittest.TestCase):
    def setUp(self):
        if platform.machine() not in _WRITE_WAITS:
            self.skipTest(f"system calls of {platform.machine()} not known here")

    def start(self):
        """The game on a fresh pseudo-terminal of 80 x 25, read up to its title."""
        directory = tempfile.mkdtemp(prefix="tavrin-e2e-")
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        pid, master = pty.fork()
        if pid == 0:
            os.chdir(directory)
            os.environ.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
            os.execv(e2e.TAVRIN, [e2e.TAVRIN])
        self.addCleanup(os.close, master)
        self.addCleanup(self.reap, pid)
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        shown = b""
        deadline = time.monotonic() + e2e.PATIENCE
        while b"Do you want instructions?" not in shown:
            self.assertLess(time.monotonic(), deadline, "no title screen")
            if select.select([master], [], [], 0.1)[0]:
                chunk = os.read(master, 65536)
                if b"\x1b[6n" in chunk:
                    os.write(master, b"\x1b[1;1R")
                shown += chunk
        return pid, master

    def reap(self, pid):
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass

    def stall(self, pid):
        """Makes the game repaint, unread, until a write of it waits for room."""
        deadline = time.monotonic() + e2e.PATIENCE
        while not waits_to_write(pid):
            self.assertLess(time.monotonic(), deadline, "no write ever waited")
            before = written_bytes(pid)
            os.kill(pid, signal.SIGWINCH)  # a whole repaint
            e2e.wait_until(lambda: written_bytes(pid) != before or waits_to_write(pid),
                           e2e.PATIENCE, "the repaint")

    def test_a_signal_ends_the_game_while_its_write_waits(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number.name):
                pid, _ = self.start()
                self.stall(pid)
                sent = time.monotonic()
                os.kill(pid, number)
                status = e2e.wait_until(lambda: os.waitpid(pid, os.WNOHANG)[1], 1.0,
                                        "the game to end")
                print(f"{number.name}: gone after {e2e.elapsed(sent):.3f} s")
                self.assertTrue(os.WIFSIGNALED(status), status)
                self.assertEqual(os.WTERMSIG(status), number)


if __name__ == "__main__":
    e2e.main(needs=())
