#!/usr/bin/env python3
"""The real game on a pseudo-terminal whose reader stops reading: once a write
of the game has to wait for room, SIGTERM, SIGHUP and SIGINT still end it
within a second, by that signal, and a fault still shows the cursor once the
terminal drains; and where the game cannot open the terminal again and so
writes to the descriptor it shares with its parent, a SIGKILL in the middle
of that wait leaves the descriptor blocking.

Usage: stalled_terminal_test.py PATH-TO-tavrin [unittest arguments]
"""

import fcntl
import os
import platform
import pty
import pwd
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


# Added to the exit status of a parent that found its descriptor non-blocking.
NON_BLOCKING = 64


def blocked_signals(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("SigBlk:"):
            bits = int(line.split()[1], 16)
            return {number for number in signal.Signals if bits >> (number - 1) & 1}
    raise KeyError("SigBlk")


def drain(master):
    """What the master side reads until the game's side has closed."""
    shown = b""
    deadline = time.monotonic() + e2e.PATIENCE
    while time.monotonic() < deadline:
        if not select.select([master], [], [], 0.1)[0]:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: nobody is left on the other side
            break
        if not chunk:
            break
        shown += chunk
    return shown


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
        self.await_title(master)
        return pid, master

    def await_title(self, master):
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

    def fault_while_stalled(self, game, master):
        """Sends a stalled game SIGSEGV and drains the terminal once the
        hand-back waits for room; gives what the terminal got."""
        self.stall(game)
        os.kill(game, signal.SIGSEGV)
        # The fault's signal is blocked while its handler waits for room; a
        # handler that waits for none is gone at once.
        e2e.wait_until(lambda: e2e.process_state(game) is None
                       or signal.SIGSEGV in blocked_signals(game) and waits_to_write(game),
                       e2e.PATIENCE, "the hand-back to wait for room")
        return drain(master)

    def test_a_fault_while_a_write_waits_still_shows_the_cursor(self):
        pid, master = self.start()
        shown = self.fault_while_stalled(pid, master)
        _, status = os.waitpid(pid, 0)
        self.assertTrue(os.WIFSIGNALED(status), status)
        self.assertEqual(os.WTERMSIG(status), signal.SIGSEGV)
        self.assertIn(b"\x1b[?25h", shown, "cursor left hidden")

    def start_on_shared_terminal(self):
        """The game below a parent that shares its terminal, as a shell does,
        on a terminal it may not open again (as after su: another user's).
        Gives the parent's pid, the game's, and the master side. Once the game
        has ended, the parent exits with the number of the signal that ended
        it (99 for none), plus NON_BLOCKING when the descriptor was left so."""
        directory = tempfile.mkdtemp(prefix="tavrin-e2e-")
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        os.chmod(directory, 0o777)
        report, reported = os.pipe()
        parent, master = pty.fork()
        if parent == 0:
            try:
                os.close(report)
                os.chdir(directory)
                os.environ.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
                if os.geteuid() == 0:
                    nobody = pwd.getpwnam("nobody")
                    os.setgroups([])
                    os.setgid(nobody.pw_gid)
                    os.setuid(nobody.pw_uid)
                else:
                    os.chmod(os.ttyname(0), 0)
                game = os.fork()
                if game == 0:
                    os.execv(e2e.TAVRIN, [e2e.TAVRIN])
                os.write(reported, f"{game}\n".encode())
                _, status = os.waitpid(game, 0)
                left = NON_BLOCKING if fcntl.fcntl(1, fcntl.F_GETFL) & os.O_NONBLOCK else 0
                os._exit(left + (os.WTERMSIG(status) if os.WIFSIGNALED(status) else 99))
            finally:
                os._exit(4)
        os.close(reported)
        self.addCleanup(os.close, master)
        self.addCleanup(self.reap, parent)
        with os.fdopen(report) as lines:
            game = int(lines.readline())
        self.addCleanup(self.reap, game)
        self.await_title(master)
        return parent, game, master

    def test_a_signal_while_a_write_to_a_shared_terminal_waits(self):
        # A fault's hand-back waits up to a second for room first.
        for number, bound in ((signal.SIGKILL, 1.0), (signal.SIGTERM, 1.0),
                              (signal.SIGSEGV, 2.0)):
            with self.subTest(signal=number.name):
                parent, game, _ = self.start_on_shared_terminal()
                terminal = os.readlink(f"/proc/{game}/fd/1")
                opened = [fd for fd in os.listdir(f"/proc/{game}/fd")
                          if os.readlink(f"/proc/{game}/fd/{fd}") == terminal]
                self.assertEqual(sorted(opened), ["0", "1", "2"], "the terminal was opened again")
                self.stall(game)
                sent = time.monotonic()
                os.kill(game, number)

                def parent_ended():
                    pid, status = os.waitpid(parent, os.WNOHANG)
                    return (status,) if pid else None
                (status,) = e2e.wait_until(parent_ended, bound, "the game to end")
                print(f"{number.name}: gone after {e2e.elapsed(sent):.3f} s")
                self.assertEqual(os.waitstatus_to_exitcode(status), number,
                                 f"ended by {number.name} ({number}), blocking "
                                 f"(+{NON_BLOCKING} when not)")

    def test_a_fault_while_a_write_to_a_shared_terminal_waits_still_shows_the_cursor(self):
        parent, game, master = self.start_on_shared_terminal()
        shown = self.fault_while_stalled(game, master)
        _, status = os.waitpid(parent, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), signal.SIGSEGV)
        self.assertIn(b"\x1b[?25h", shown, "cursor left hidden")


if __name__ == "__main__":
    e2e.main(needs=())
