"""What the end-to-end tests share: the game in a private tmux pane, a player
that reads the board, the high-score file and a look at the process.

Every script takes the path of the tavrin binary as its first argument; the
others are passed to unittest (names of test classes or methods).
"""

import os
import platform
import re
import shlex
import shutil
import signal
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from patience import PATIENCE, VALGRIND_PATIENCE  # noqa: E402,F401
from tmux_session import TmuxSession, wait_until  # noqa: E402,F401

TAVRIN = None  # set by main()
SKIPPED = 77   # the exit status that ctest reports as a skipped test

# Where the cursor waits, as TmuxSession.cursor() gives it: (column, row, visible).
LEVEL_PROMPT = (21, 17, True)
GUESS_PROMPT = (26, 13, True)
HIDDEN = False

PLAY_AGAIN = "       Want to play again? <y/N>"
FAREWELL = "       Thank-you for playing Tavrin  v2.20"

FILE_NAME = "HISCORE.DAT"
# Kept beside a high-score file that accounts which may not write it may read,
# and never removed; whether one is made depends on the file's mode.
LOCK_NAME = FILE_NAME + ".lock"
WHOLE_LINE = re.compile(rb"[ -][0-9]{1,7} \r\n")


def main(needs=("tmux",)):
    """Runs the tests of the calling script; exits SKIPPED without a tool it needs."""
    global TAVRIN
    if len(sys.argv) < 2:
        sys.exit(sys.modules["__main__"].__doc__)
    TAVRIN = os.path.abspath(sys.argv.pop(1))
    missing = [tool for tool in needs if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed")
        sys.exit(SKIPPED)
    unittest.main()


def left_in(directory):
    """What `directory` holds, sorted, but the games' lock file: a save or a start
    leaves nothing else beside the high-score file."""
    return sorted(name for name in os.listdir(directory) if name != LOCK_NAME)


def score_line(value):
    """The file's bytes for a whole high score."""
    return (f" {value}" if value >= 0 else f"{value}").encode() + b" \r\n"


def cells(rows, row, col, width):
    """The text of `width` cells from (row, col), both counted from 1."""
    text = rows[row - 1].ljust(80)
    return text[col - 1:col - 1 + width]


class Board:
    """The board's fields as one capture shows them."""

    def __init__(self, rows, cursor):
        self.rows = rows
        self.cursor = cursor

    def field(self, row, col, width):
        return cells(self.rows, row, col, width).strip()

    hi_score = property(lambda self: self.field(3, 18, 6))
    score = property(lambda self: self.field(5, 20, 6))
    last_guess = property(lambda self: self.field(7, 20, 4))
    game_no = property(lambda self: self.field(3, 57, 2))
    try_no = property(lambda self: self.field(5, 56, 3))
    level = property(lambda self: self.field(7, 66, 3))
    range = property(lambda self: self.field(9, 63, 4))
    max_try = property(lambda self: self.field(11, 64, 3))
    message = property(lambda self: self.field(8, 8, 19))

    def row(self, number):
        return self.rows[number - 1]

    def shows(self, text):
        return any(text in row for row in self.rows)


# --- processes -----------------------------------------------------------------

def _stat_fields(pid):
    text = Path(f"/proc/{pid}/stat").read_text()
    name = text[text.index("(") + 1:text.rindex(")")]
    return name, text.rsplit(")", 1)[1].split()


def process_state(pid):
    """The one-letter state of a process; None once it is gone or a zombie."""
    try:
        state = _stat_fields(pid)[1][0]
    except (FileNotFoundError, ProcessLookupError):
        return None
    return None if state in ("Z", "X") else state


def cpu_ticks(pid):
    """utime + stime of a live process, in clock ticks."""
    fields = _stat_fields(pid)[1]
    return int(fields[11]) + int(fields[12])


def descendant(ancestor, name):
    """The pid of a process called `name` below `ancestor`, or None."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            comm, fields = _stat_fields(entry.name)
        except (FileNotFoundError, ProcessLookupError, ValueError):
            continue
        parents[int(entry.name)] = (comm, int(fields[1]))
    for pid, (comm, _) in parents.items():
        if comm != name:
            continue
        up = pid
        while up in parents and up > 1:
            up = parents[up][1]
            if up == ancestor:
                return pid
    return None


def start_time(pid):
    """When a process started, in clock ticks since boot: with the pid, it names
    one process even after the pid is reused."""
    return int(_stat_fields(pid)[1][19])


def kill_left_over(pid, started):
    """SIGKILLs the process `pid` if it is still the one that started at `started`."""
    try:
        if start_time(pid) == started:
            os.kill(pid, signal.SIGKILL)
    except (FileNotFoundError, ProcessLookupError):
        pass


def vm_kib(pid, field):
    """A field of /proc/<pid>/status in KiB, such as VmRSS or VmHWM."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise KeyError(field)


# System calls that wait for a key without a time limit, by architecture:
# (number, index of the time-out argument, the argument's value for "forever").
_ENDLESS_WAITS = {
    "x86_64": [(7, 2, {0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF}), (271, 2, {0}), (23, 4, {0}),
               (270, 4, {0}), (0, None, None)],
    "aarch64": [(73, 2, {0}), (72, 4, {0}), (63, None, None)],
}


def waits_for_key_forever(pid):
    """True when the process is blocked in select/pselect6 or poll/ppoll
    without a time-out, or in read; None when the architecture is not known here."""
    waits = _ENDLESS_WAITS.get(platform.machine())
    if waits is None:
        return None
    try:
        words = Path(f"/proc/{pid}/syscall").read_text().split()
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return False
    if not words or words[0] in ("running", "-1"):
        return False
    number = int(words[0])
    for wanted, timeout_arg, forever in waits:
        if number == wanted:
            return timeout_arg is None or int(words[1 + timeout_arg], 16) in forever
    return False


# --- the game in a pane ----------------------------------------------------------

class GameRun:
    """tavrin in a private tmux pane (80 x 25 unless told), in a fresh working directory.

    A shell around it records `stty -g` before and after it and its exit status
    in a control directory beside the working one, then keeps the pane open as
    the game left it. `hiscore` (bytes) is written to HISCORE.DAT first, then
    `prepare` is called with its path;
    `prefix` is a command line put before the binary (setpriv, strace), in
    which "{ctl}" stands for the control directory, and `args` are the
    game's arguments. With `share`, another GameRun, the game plays in that
    one's working directory, beside it. With `hold`, the game
    starts only at release(), so that keys can be typed ahead of it (the shell
    waits with echo off, and that is the setting the game must leave).
    """

    def __init__(self, *, locale="C.UTF-8", hiscore=None, prepare=None, prefix="", args=(),
                 share=None, play_mode=0o755, hold=False, width=80, height=25):
        self.root = Path(tempfile.mkdtemp(prefix="tavrin-e2e-"))
        self.root.chmod(0o755)  # other users may have to reach the working directory
        self.ctl = self.root / "ctl"
        self.ctl.mkdir()
        if share is None:
            self.play = self.root / "play"
            self.play.mkdir()
            self.play.chmod(play_mode)
        else:
            self.play = share.play
        if hiscore is not None:
            self.file.write_bytes(hiscore)
        if prepare is not None:
            prepare(self.file)
        ctl = shlex.quote(str(self.ctl))
        command = " ".join([prefix.format(ctl=ctl), shlex.quote(TAVRIN),
                            *map(shlex.quote, args)]).strip()
        # The game's error output goes to a file; the shell's own report of a
        # signal that ended it goes nowhere.
        command = f"sh -c 'exec \"$@\" 2> {ctl}/err' sh {command} 2> /dev/null"
        if hold:
            os.mkfifo(self.ctl / "go")
        script = (f"ulimit -c 0; {'stty -echo; ' if hold else ''}stty -g > {ctl}/before; "
                  f"{f'read go < {ctl}/go; ' if hold else ''}cd {shlex.quote(str(self.play))} && "
                  f"{command}; echo $? > {ctl}/status.new; "
                  f"stty -g > {ctl}/after; mv {ctl}/status.new {ctl}/status; exec sleep 600")
        try:
            self.session = TmuxSession(script, width=width, height=height,
                                       env={"LANG": locale, "LC_ALL": locale})
        except BaseException:
            shutil.rmtree(self.root, ignore_errors=True)
            raise
        # Every bell the pane rings adds one to @bells.
        self.session.tmux("set-hook", "-g", "alert-bell",
                          'set -gF @bells "#{e|+:#{?@bells,#{@bells},0},1}"')
        if hold:
            # Keys typed ahead must not be echoed by the shell: echo is off once
            # the settings it saved afterwards are whole.
            before = self.ctl / "before"
            wait_until(lambda: before.exists() and before.read_bytes().endswith(b"\n"), 10,
                       "the held shell to turn echo off")

    def release(self):
        """Lets a held game start."""
        with open(self.ctl / "go", "w") as go:
            go.write("go\n")

    @property
    def file(self):
        return self.play / FILE_NAME

    def close(self):
        self.session.kill_server()
        shutil.rmtree(self.root, ignore_errors=True)

    # keys and screens

    def keys(self, *names):
        """Sends tmux key names (Enter, Up, F1, C-c, ...) and single characters."""
        self.session.send_keys(*names)

    def board(self):
        """One capture with the cursor read before and after it: when the two
        readings differ, the game was writing, and the capture is taken again.
        (Where the game waits with its cursor shown, the screen is complete.)"""
        cursor = self.session.cursor()
        for _ in range(100):
            rows = self.session.capture()
            after = self.session.cursor()
            if after == cursor:
                break
            cursor = after
        return Board(rows, after)

    def wait(self, ready, what, timeout=PATIENCE):
        """Polls until `ready(board)` holds; returns that board. On time-out the
        last screen is part of the failure."""
        last = []

        def current():
            board = self.board()
            last[:] = [board]
            return board if ready(board) else None
        try:
            return wait_until(current, timeout, what)
        except AssertionError as timed_out:
            screen = "\n".join(f"{i + 1:2}|{row}" for i, row in enumerate(last[0].rows))
            status = self.ctl / "status"
            ended = f"ended with {status.read_text().strip()}" if status.exists() else "running"
            raise AssertionError(f"{timed_out}; the game {ended}, error output "
                                 f"{self.errors()!r}, cursor {last[0].cursor}, screen:\n{screen}") \
                from None

    def wait_text(self, text, what=None, timeout=PATIENCE):
        return self.wait(lambda board: board.shows(text), what or repr(text), timeout)

    def bells(self):
        # One more round trip first, so that a bell rung before the last screen
        # change has surely been counted.
        self.session.display("#{pane_id}")
        value = self.session.display("#{@bells}")
        return int(value) if value else 0

    # the process

    def pid(self, name="tavrin"):
        root = self.session.pane_pid()
        return wait_until(lambda: descendant(root, name), PATIENCE, f"the {name} process")

    def status(self, timeout=PATIENCE):
        path = self.ctl / "status"
        return int(wait_until(lambda: path.exists() and path.read_text(), timeout,
                              "the game to end"))

    def settings(self, name):
        return (self.ctl / name).read_text().strip()

    def errors(self):
        path = self.ctl / "err"
        return path.read_text() if path.exists() else ""

    def file_bytes(self):
        return self.file.read_bytes() if self.file.is_file() else None


class GameTest(unittest.TestCase):
    """Base of the tests that play in a pane."""

    def start(self, **options):
        run = GameRun(**options)
        self.addCleanup(run.close)
        return run

    def assertEndedNormally(self, run, status=0):
        """The game ended with `status`, gave the terminal back as it found it
        and wrote nothing to its error output."""
        self.assertEqual(run.status(), status, run.errors())
        self.assertEqual(run.settings("after"), run.settings("before"),
                         "terminal settings changed")
        self.assertEqual(run.errors(), "")

    def quitAndLeave(self, run, player):
        """Plays a round of level 1 left with Q, declines another game with
        Enter, and checks the farewell and a normal end."""
        player.enter_level(1)
        player.quit_game()
        run.wait(lambda b: b.row(21) == PLAY_AGAIN, "the play-again question")
        run.keys("Enter")
        run.wait(lambda b: b.row(21) == FAREWELL, "the farewell")
        self.assertEndedNormally(run)

    def assertScreen(self, board, expected):
        if board.rows != expected:
            diff = [f"row {i + 1:2}: expected {e!r}\n        shown    {s!r}"
                    for i, (e, s) in enumerate(zip(expected, board.rows)) if e != s]
            self.fail("screen differs:\n" + "\n".join(diff))


class Player:
    """Plays on a GameRun by reading the board: levels, guesses, bisection."""

    def __init__(self, run):
        self.run = run

    def title_to_board(self, key="n"):
        self.run.wait_text("Do you want instructions? <r/y/N>", "the title screen")
        self.run.keys(key)
        return self.at_level_prompt()

    def at_level_prompt(self, game_no=None):
        def ready(board):
            return board.cursor == LEVEL_PROMPT and game_no in (None, board.game_no)
        return self.run.wait(ready, f"the level prompt of round {game_no or '?'}")

    def enter_level(self, level):
        board = self.at_level_prompt()
        self.run.keys(*str(level), "Enter")
        return self.run.wait(lambda b: b.cursor == GUESS_PROMPT and b.level == str(level)
                             and b.game_no == board.game_no, f"the guess prompt at level {level}")

    def guess(self, value, before):
        """Types a guess at the prompt shown by `before`; returns the board once
        the game waits again: for the next try, the next level, or at the end."""
        self.run.keys(*str(value), "Enter")
        return self.run.wait(answered(value, before), f"the answer to guess {value}")

    def quit_game(self):
        self.run.keys("q")
        return self.run.wait(lambda b: b.row(17).startswith("       Final score:"),
                             "the end of the game")

    def win_round(self, level=10):
        """Bisects the round's number at `level` (not 3: halving may need more
        than its 7 tries). Returns (tries it took, points, board after)."""
        board = self.enter_level(level)
        max_try = level // 2 + 6
        low, high = 1, 50 * level
        for tries in range(1, max_try + 1):
            value = (low + high) // 2
            board = self.guess(value, board)
            if board.message == "Right on ===":
                return tries, (max_try - tries + 1) * level, board
            low, high = narrowed(low, high, value, board.message)
        raise AssertionError(f"not found by halving in {max_try} tries")


def answered(value, before):
    """A condition on the board: guess `value`, typed at the prompt shown by
    `before`, is answered and the game waits again, for the next try, the next
    level, or at the end."""
    game_no, try_no = int(before.game_no), int(before.try_no)

    def settled(board):
        if board.cursor == GUESS_PROMPT:
            return board.try_no == str(try_no + 1) and board.last_guess == str(value)
        if board.cursor == LEVEL_PROMPT:
            return board.game_no == str(game_no + 1)
        return board.row(17).startswith("       Final score:")
    return settled


def narrowed(low, high, value, message):
    """The range left to a halving player after a wrong guess `value`."""
    if message == "Too low <<<":
        return value + 1, high
    if message == "Too High >>>":
        return low, value - 1
    raise AssertionError(f"unexpected message {message!r}")


def stop(process):
    """Kills a subprocess.Popen that is still running, and reaps it."""
    if process.returncode is None:
        process.kill()
        process.wait()


def elapsed(since):
    return time.monotonic() - since
