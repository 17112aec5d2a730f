#!/usr/bin/env python3
"""What a server pays per player: figures for hosting many games at once.

  hosting_bench.py idle BINARY [PLAYERS [SECONDS]]
      Starts PLAYERS games (default 50) on pseudo-terminals of 80 x 25 in a
      UTF-8 locale, takes each past the title to the board, where it waits at
      the level prompt, and then lets them all sit for SECONDS (default 30).
      Reports the unshared memory of a game process (Private_Clean +
      Private_Dirty of /proc/PID/smaps_rollup) and the CPU time and wake-ups
      (context switches) of all the games over that time.

  hosting_bench.py start BINARY [BINARY ...] [--runs N]
      For each binary: the time from the fork to the last byte of the title
      (the cursor query answered at once), median and spread of N starts
      (default 50), and the peak resident memory (VmHWM) at the title.

The games share one fresh directory, as the players of a server share one
HISCORE.DAT. Linux only (/proc).
"""

import fcntl
import os
import selectors
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time
from pathlib import Path

TITLE_END = b"<r/y/N>"
LEVEL_PROMPT = b"Enter level:"
CURSOR_QUERY = b"\x1b[6n"
TICK = os.sysconf("SC_CLK_TCK")


class Game:
    """One game on a pseudo-terminal of its own, in the working directory."""

    ENV = {**os.environ, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "xterm-256color"}

    def __init__(self, binary):
        self.output = b""
        self.answered = False
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        name = os.ttyname(slave)
        # posix_spawn (vfork underneath), so that the time to the title is the
        # game's and not that of copying this interpreter. The terminal opened
        # after setsid becomes the game's controlling terminal.
        self.started = time.monotonic()
        self.pid = os.posix_spawn(binary, [binary], self.ENV, setsid=True, file_actions=[
            (os.POSIX_SPAWN_OPEN, 0, name, os.O_RDWR, 0),
            (os.POSIX_SPAWN_DUP2, 0, 1),
            (os.POSIX_SPAWN_DUP2, 0, 2)])
        os.close(slave)
        os.set_blocking(self.master, False)

    def take(self):
        """Reads what the game wrote; answers its cursor query. False at the end."""
        try:
            data = os.read(self.master, 65536)
        except BlockingIOError:
            return True
        except OSError:
            return False
        if not data:
            return False
        self.output += data
        if not self.answered and CURSOR_QUERY in self.output:
            self.answered = True
            os.write(self.master, b"\x1b[1;1R")
        return True

    def type(self, keys):
        os.write(self.master, keys)

    def stat(self):
        fields = Path(f"/proc/{self.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def switches(self):
        total = 0
        for line in Path(f"/proc/{self.pid}/status").read_text().splitlines():
            if "ctxt_switches:" in line:
                total += int(line.split()[1])
        return total

    def status_kib(self, field):
        for line in Path(f"/proc/{self.pid}/status").read_text().splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
        raise KeyError(field)

    def private_kib(self):
        total = 0
        for line in Path(f"/proc/{self.pid}/smaps_rollup").read_text().splitlines():
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                total += int(line.split()[1])
        return total

    def end(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.master)


def pump(games, until, timeout):
    """Drains every game's output until until(game) holds for all of them."""
    selector = selectors.DefaultSelector()
    for game in games:
        selector.register(game.master, selectors.EVENT_READ, game)
    deadline = time.monotonic() + timeout
    waiting = [game for game in games if not until(game)]
    while waiting:
        if time.monotonic() > deadline:
            raise SystemExit(f"{len(waiting)} games did not get there in {timeout} s")
        for key, _ in selector.select(0.5):
            if not key.data.take():
                selector.unregister(key.fd)
        waiting = [game for game in waiting if not until(game)]
    selector.close()


def idle(binary, players=50, seconds=30):
    root = Path(tempfile.mkdtemp(prefix="tavrin-bench-"))
    os.chdir(root)
    games = []
    try:
        for _ in range(players):
            games.append(Game(binary))
        pump(games, lambda game: TITLE_END in game.output, 60)
        for game in games:
            game.type(b"n")
        pump(games, lambda game: LEVEL_PROMPT in game.output, 60)
        time.sleep(0.5)  # the last frames written and read
        pump(games, lambda game: True, 1)
        private = [game.private_kib() for game in games]
        cpu_before = [game.stat() for game in games]
        switches_before = [game.switches() for game in games]
        time.sleep(seconds)
        cpu = sum(game.stat() for game in games) - sum(cpu_before)
        switches = sum(game.switches() for game in games) - sum(switches_before)
        alive = sum(1 for game in games if Path(f"/proc/{game.pid}").exists())
        print(f"{players} idle games at the board for {seconds} s ({alive} alive):")
        print(f"  unshared memory per game: median {statistics.median(private):.0f} KiB, "
              f"most {max(private)} KiB, all together {sum(private) / 1024:.1f} MiB")
        print(f"  CPU time of all games together: {cpu * 1000 / TICK:.0f} ms; "
              f"context switches: {switches}")
    finally:
        for game in games:
            game.end()
        shutil.rmtree(root, ignore_errors=True)


def start(binaries, runs=50):
    root = Path(tempfile.mkdtemp(prefix="tavrin-bench-"))
    os.chdir(root)
    try:
        for binary in binaries:
            times, peaks = [], []
            for _ in range(runs):
                game = Game(binary)
                pump([game], lambda g: TITLE_END in g.output, 10)
                times.append((time.monotonic() - game.started) * 1000)
                peaks.append(game.status_kib("VmHWM"))
                game.end()
            times.sort()
            print(f"{binary}: start to complete title, median {statistics.median(times):.2f} ms "
                  f"(fastest {times[0]:.2f}, 90th percentile {times[int(runs * 0.9)]:.2f}) of "
                  f"{runs}; peak resident memory {statistics.median(peaks) / 1024:.2f} MiB")
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main(args):
    if len(args) >= 2 and args[0] == "idle":
        idle(os.path.abspath(args[1]), *(int(a) for a in args[2:4]))
    elif len(args) >= 2 and args[0] == "start":
        runs = 50
        if "--runs" in args:
            at = args.index("--runs")
            runs = int(args[at + 1])
            del args[at:at + 2]
        start([os.path.abspath(a) for a in args[1:]], runs)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
