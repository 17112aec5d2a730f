"""A private tmux server with one pane, for tests that run a program on a real terminal.

Each session has a server of its own (its own socket, no configuration file), so
tests never see each other or the user's tmux. Waits poll the pane until what is
expected shows, within a deadline, rather than sleeping for a fixed time.
"""

import itertools
import os
import re
import shlex
import subprocess
import time

from patience import PATIENCE

_names = itertools.count()

# capture-pane -p gives cells drawn from the DEC Special Graphics set as their
# ASCII letters; with -e it puts them between SO and SI, which tells them apart.
_LINE_DRAWING = str.maketrans("jklmnqtuvwx", "┘┐┌└┼─├┤┴┬│")
_SGR = re.compile(r"\x1b\[[0-9;:]*m")
_SHIFTED = re.compile("\x0e([^\x0f]*)\x0f?")


def _decode_capture(text):
    text = _SGR.sub("", text)
    return _SHIFTED.sub(lambda shifted: shifted.group(1).translate(_LINE_DRAWING), text)


def wait_until(condition, timeout, what):
    """Polls `condition` until it gives a true value, which is returned.

    Raises AssertionError naming `what` when `timeout` seconds pass first.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.02)


def terminal_settings(tty_path):
    """`stty -g` of a terminal device, read from outside the program that uses it."""
    with open(tty_path, "rb") as tty:
        return subprocess.run(["stty", "-g"], stdin=tty, capture_output=True, text=True,
                              check=True).stdout.strip()


class TmuxSession:
    """A detached tmux window of `width` x `height` running `command` through sh.

    `env` is added to the environment of the command. The pane remains after the
    command ends, so that its last screen and exit status can be read.
    """

    def __init__(self, command, *, width=80, height=25, env=None, cwd=None):
        self.socket = f"tavrin-{os.getpid()}-{next(_names)}"
        # The server and its clients speak UTF-8 whatever the command's locale,
        # so that captured screens come back as UTF-8.
        self._tmux_env = {k: v for k, v in os.environ.items() if k != "TMUX"}
        self._tmux_env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
        if env:
            assignments = " ".join(f"{k}={shlex.quote(v)}" for k, v in env.items())
            command = f"env {assignments} sh -c {shlex.quote(command)}"
        self.tmux("start-server", ";",
                  "set-option", "-g", "remain-on-exit", "on", ";",
                  "set-option", "-g", "remain-on-exit-format", "", ";",
                  "set-option", "-g", "status", "off", ";",
                  "new-session", "-d", "-s", "test", "-x", str(width), "-y", str(height),
                  *(["-c", str(cwd)] if cwd else []), command)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill_server()

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                                env=self._tmux_env, capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def kill_server(self):
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "kill-server"],
                       env=self._tmux_env, capture_output=True)

    def display(self, fmt):
        return self.tmux("display-message", "-p", "-t", "test", fmt).rstrip("\n")

    def send_keys(self, *keys, literal=False):
        self.tmux("send-keys", "-t", "test", *(["-l"] if literal else []), *keys)

    def capture(self):
        """The visible rows as Unicode text without trailing blanks; line drawing
        shows as box-drawing characters whichever way it was sent."""
        text = _decode_capture(self.tmux("capture-pane", "-p", "-e", "-t", "test"))
        rows = [row.rstrip(" ") for row in text.split("\n")]
        height = int(self.display("#{pane_height}"))
        return (rows + [""] * height)[:height]

    def wait_for_screen(self, matches, timeout=PATIENCE, what="the expected screen"):
        """Polls the capture until `matches(rows)` holds; returns those rows."""
        shown = []

        def matching_capture():
            shown[:] = self.capture()
            return list(shown) if matches(shown) else None
        try:
            return wait_until(matching_capture, timeout, what)
        except AssertionError as timed_out:
            last = "\n".join(f"  {row!r}" for row in shown)
            raise AssertionError(f"{timed_out}; the pane showed:\n{last}") from None

    def cursor(self):
        """(column, row, visible), counted from 1."""
        x, y, flag = self.display("#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x) + 1, int(y) + 1, flag == "1"

    def pane_tty(self):
        return self.display("#{pane_tty}")

    def pane_pid(self):
        return int(self.display("#{pane_pid}"))

    def exit_status(self, timeout=PATIENCE):
        """Waits for the command to end; its exit status."""
        wait_until(lambda: self.display("#{pane_dead}") == "1", timeout, "the pane to end")
        return int(self.display("#{pane_dead_status}"))
