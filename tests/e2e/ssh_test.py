#!/usr/bin/env python3
"""The game served by a private sshd on 127.0.0.1 the way an operator hosts it:
one account, a forced command that starts the game in a shared directory, and
players who connect with `ssh -tt` from tmux panes. A whole game; many games
that end at the same moment; a reset among saves; the client killed and the
connection dropped. Skipped (77) where sshd cannot run.

The sshd is the test's own: its own configuration, host key and port, run in
the foreground and stopped at the end. As root the test makes a throwaway
account for the players and removes it again; otherwise the players log in
as the user running the test.

Usage: ssh_test.py PATH-TO-tavrin [unittest arguments]
"""

import ctypes
import itertools
import os
import pwd
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import e2e_support as e2e
from e2e_support import (FAREWELL, GUESS_PROMPT, LEVEL_PROMPT, PLAY_AGAIN, WHOLE_LINE, Board,
                         score_line)
from patience import PATIENCE
from screens import first_level_prompt
from tmux_session import _decode_capture, wait_until

SSHD = "/usr/sbin/sshd"
ACCOUNT_PREFIX = "tavrin-e2e-"
ACCOUNT_COMMENT = "tavrin ssh test"
TITLE_QUESTION = "Do you want instructions? <r/y/N>"
RESET_QUESTION = "Are you sure you want to reset high-score? <y/N>"
NEW_HIGH_SCORE = "       You set a new high score of "
MISSED = "       Sorry, you missed the high score by "


class Unavailable(Exception):
    """sshd cannot run here; the reason is the message."""


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def remove_stale_accounts():
    """Accounts left by an earlier run that was killed before it could clean up."""
    for entry in pwd.getpwall():
        suffix = entry.pw_name[len(ACCOUNT_PREFIX):]
        if (entry.pw_name.startswith(ACCOUNT_PREFIX) and entry.pw_gecos == ACCOUNT_COMMENT
                and suffix.isdigit() and not Path(f"/proc/{suffix}").exists()):
            subprocess.run(["userdel", entry.pw_name], capture_output=True)


def processes_of(uid):
    found = []
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and entry.stat().st_uid == uid:
                found.append(int(entry.name))
        except FileNotFoundError:
            continue
    return found


class SshServer:
    """A private sshd on 127.0.0.1 whose only command is the game."""

    def __init__(self, parent=None):
        self.root = Path(tempfile.mkdtemp(prefix="tavrin-ssh-", dir=parent))
        self.root.chmod(0o755)  # the players' account reads its keys and the game from here
        self.process = None
        self.account = None
        try:
            self._set_up()
        except BaseException:
            self.close()
            raise

    def _set_up(self):
        self.play = self.root / "play"
        self.play.mkdir()
        self.game = self.root / "tavrin"
        shutil.copy2(TAVRIN, self.game)
        for key in ("host_key", "client_key"):
            run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", key,
                "-f", str(self.root / key))
        self.user = self._make_account()
        shutil.copy(self.root / "client_key.pub", self.root / "authorized_keys")
        (self.root / "authorized_keys").chmod(0o644)
        self.log = self.root / "sshd.log"
        for _ in range(3):  # another program may take the free port first
            self.port = free_port()
            if self._start():
                break
        else:
            raise Unavailable(f"sshd did not start: {self.log.read_text().strip()}")
        host_key = (self.root / "host_key.pub").read_text().split()
        (self.root / "known_hosts").write_text(f"[127.0.0.1]:{self.port} {host_key[0]} "
                                               f"{host_key[1]}\n")
        if self.account is None:
            self._probe()

    def _probe(self):
        """An sshd not run by root serves only its own user, and may refuse even
        that one (a system account counts as locked): then it cannot run here."""
        probe = subprocess.run(shlex.split(self.client().replace(" -tt ", " -T ")),
                               stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=PATIENCE)
        if probe.returncode == 255:
            raise Unavailable(f"sshd refuses {self.user}: {probe.stderr.strip()}")

    def _make_account(self):
        if os.geteuid() != 0:
            return pwd.getpwuid(os.getuid()).pw_name
        if shutil.which("useradd") is None:
            raise Unavailable("running as root without useradd to make the players' account")
        remove_stale_accounts()
        name = f"{ACCOUNT_PREFIX}{os.getpid()}"
        home = self.root / "home"
        home.mkdir()
        # "*": no password, but not a locked account, which sshd would refuse.
        run("useradd", "-M", "-d", str(home), "-s", "/bin/sh", "-p", "*", "-c", ACCOUNT_COMMENT,
            name)
        self.account = name
        shutil.chown(home, name, name)
        shutil.chown(self.play, name, name)
        # sshd as root insists on its (empty) privilege separation directory.
        Path("/run/sshd").mkdir(mode=0o755, exist_ok=True)
        return name

    def _config(self):
        """The configuration's text."""
        return "\n".join([
            "ListenAddress 127.0.0.1",
            f"Port {self.port}",
            f"HostKey {self.root / 'host_key'}",
            "PidFile none",
            f"AuthorizedKeysFile {self.root / 'authorized_keys'}",
            # The keys lie in a temporary directory, below the world-writable /tmp.
            "StrictModes no",
            "PasswordAuthentication no",
            "KbdInteractiveAuthentication no",
            "UsePAM no",
            f"AllowUsers {self.user}",
            f"ForceCommand cd {shlex.quote(str(self.play))} && exec {shlex.quote(str(self.game))}",
            "PermitTTY yes",
            "DisableForwarding yes",
            "PermitTunnel no",
            "AcceptEnv LANG LC_*",
            "PrintMotd no",
            "PrintLastLog no",
            "MaxStartups 100",
            "ClientAliveInterval 15",
            "LogLevel ERROR",
        ]) + "\n"

    def _command(self, config):
        """The command line that runs sshd in the foreground, logging to the log."""
        return [SSHD, "-D", "-e", "-f", str(config)]

    def _start(self):
        config = self.root / "sshd_config"
        config.write_text(self._config())
        log = open(self.log, "w")
        self.process = subprocess.Popen(self._command(config), stdin=subprocess.DEVNULL,
                                        stdout=log, stderr=log)
        log.close()

        def listening():
            if self.process.poll() is not None:
                return "ended"
            with socket.socket() as probe:
                return "up" if probe.connect_ex(("127.0.0.1", self.port)) == 0 else None
        if wait_until(listening, PATIENCE, "sshd to listen") == "up":
            return True
        self.process = None
        return False

    def client(self, terminal="-tt"):
        """The command line of one player's ssh client."""
        options = ["-F", "/dev/null", terminal, "-p", str(self.port), "-i",
                   str(self.root / "client_key"), "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes",
                   "-o", f"UserKnownHostsFile={self.root / 'known_hosts'}",
                   "-o", "StrictHostKeyChecking=yes", "-o", "LogLevel=ERROR",
                   "-o", "SendEnv=LANG LC_*", "-o", f"ConnectTimeout={int(PATIENCE)}"]
        return shlex.join(["ssh", *options, f"{self.user}@127.0.0.1"])

    @property
    def file(self):
        return self.play / e2e.FILE_NAME

    def write_file(self, content):
        self.file.write_bytes(content)
        if self.account:
            # Owned by the players' group too, so that a save can make the new
            # file beside it, owned alike, and rename it into place.
            shutil.chown(self.file, self.account, self.account)

    def games(self):
        """The pids of the game processes that sshd runs now."""
        found = []
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit() and e2e.process_state(entry.name) is not None:
                try:
                    if Path(entry, "exe").resolve() == self.game.resolve():
                        found.append(int(entry.name))
                except (FileNotFoundError, PermissionError, ProcessLookupError):
                    continue
        return found

    def close(self):
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                e2e.stop(self.process)
        if self.account:
            # The sessions end with their clients; userdel refuses an account
            # still in use (an earlier run's leftovers go at the next start).
            uid = pwd.getpwnam(self.account).pw_uid
            try:
                wait_until(lambda: not processes_of(uid), PATIENCE, "the sessions to end")
            except AssertionError:
                pass
            subprocess.run(["userdel", self.account], capture_output=True)
        shutil.rmtree(self.root, ignore_errors=True)


class Players:
    """One private tmux server with a session of 80 x 25 per player, each running
    an ssh client to the server. A look at every pane, or keys for all of them,
    is one tmux command, so keys reach all games at the same moment."""

    _servers = itertools.count()

    def __init__(self, server, count, client_env=None):
        """client_env: the locale variables of the players' ssh clients, for
        those other than tmux's own UTF-8."""
        number = next(self._servers)
        self.socket = f"tavrin-ssh-{os.getpid()}-{number}"
        self.names = [f"p{i}" for i in range(count)]
        self.env = {k: v for k, v in os.environ.items() if k != "TMUX"}
        self.env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.ended = server.root / f"ended-{number}"
        self.ended.mkdir()
        sessions = []
        for name in self.names:
            # The pane outlives the client, which leaves its exit status in a
            # file: a pane that ends with its command may lose the last output
            # on its way (tmux 3.3), and the farewell is part of what is checked.
            status = shlex.quote(str(self.ended / name))
            client = server.client()
            if client_env is not None:
                client = shlex.join(["env", "-u", "LANG", "-u", "LC_ALL", "-u", "LC_CTYPE",
                                     *(f"{k}={v}" for k, v in client_env.items())]) + " " + client
            command = (f"{client}; echo $? > {status}.new; mv {status}.new {status}; "
                       "exec sleep 600")
            sessions += [";", "new-session", "-d", "-s", name, "-x", "80", "-y", "25", command]
        self.tmux("start-server", ";", "set-option", "-g", "status", "off", *sessions)

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                                env=self.env, capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"tmux: {result.stderr.strip()}")
        return result.stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env,
                       capture_output=True)

    def send(self, keys):
        """keys: {player name: [tmux key names]}, sent in one command."""
        command = []
        for name, names in keys.items():
            if names:
                command += [";", "send-keys", "-t", name, *names]
        if command:
            self.tmux(*command[1:])

    def look(self, names=None):
        """{name: (Board, pane status)}; the status is None while the client runs."""
        names = names or self.names
        command = []
        for name in names:
            command += [";", "display-message", "-p", "-t", name,
                        "@@ #{cursor_x} #{cursor_y} #{cursor_flag}", ";", "capture-pane", "-p",
                        "-e", "-t", name]
        text = _decode_capture(self.tmux(*command[1:]))
        looks = {}
        parts = text.split("@@ ")[1:]
        for name, part in zip(names, parts):
            head, _, screen = part.partition("\n")
            x, y, flag = head.split()
            rows = [row.rstrip(" ") for row in screen.split("\n")]
            rows = (rows + [""] * 25)[:25]
            ended = self.ended / name
            looks[name] = (Board(rows, (int(x) + 1, int(y) + 1, flag == "1")),
                           int(ended.read_text()) if ended.exists() else None)
        return looks

    def play(self, scripts, timeout=PATIENCE):
        """Runs every player's script in step: a script is a generator that yields
        (keys, ready) and is sent the board on which ready(board) first held.
        Gives {name: what the script returned}."""
        results = {}
        waiting = {}
        for name, script in scripts.items():
            waiting[name] = next(script)
        while waiting:
            self.send({name: keys for name, (keys, _) in waiting.items()})
            deadline = time.monotonic() + timeout
            ready = {}
            while len(ready) < len(waiting):
                pending = [name for name in waiting if name not in ready]
                for name, (board, _) in self.look(pending).items():
                    if waiting[name][1](board):
                        ready[name] = board
                if len(ready) < len(waiting):
                    if time.monotonic() > deadline:
                        name = next(name for name in waiting if name not in ready)
                        screen = "\n".join(f"{i + 1:2}|{row}" for i, row in
                                           enumerate(self.look([name])[name][0].rows))
                        raise AssertionError(f"{name} timed out in step; screen:\n{screen}")
                    time.sleep(0.05)
            for name, board in ready.items():
                try:
                    waiting[name] = scripts[name].send(board)
                except StopIteration as end:
                    results[name] = end.value
                    del waiting[name]
        return results


# --- what a player does, as scripts for Players.play ----------------------------------

def at_level_prompt(game_no):
    return lambda board: board.cursor == LEVEL_PROMPT and board.game_no == str(game_no)


def to_board():
    """From the connection to the first level prompt."""
    yield [], lambda board: board.shows(TITLE_QUESTION)
    return (yield ["n"], at_level_prompt(1))


def win_round(board, level):
    """Halves the range at `level` until the number is found; gives the board after."""
    board = yield [*str(level), "Enter"], (lambda b: b.cursor == GUESS_PROMPT and
                                           b.level == str(level))
    low, high = 1, 50 * level
    while True:
        value = (low + high) // 2
        board = yield [*str(value), "Enter"], e2e.answered(value, board)
        if board.message == "Right on ===":
            return board
        low, high = e2e.narrowed(low, high, value, board.message)


def score_then_wait_at_a_guess(level):
    """Wins the first round at `level`, then waits at the first guess of the
    second; gives the score."""
    board = yield from to_board()
    board = yield from win_round(board, level)
    score = int(board.score)
    yield ["1", "Enter"], lambda b: b.cursor == GUESS_PROMPT and b.game_no == "2"
    return score


def iter_once(keys, ready):
    """Sends `keys` and gives the board on which ready(board) holds."""
    board = yield keys, ready
    return board


def end_of_game(board):
    return board.row(21) == PLAY_AGAIN


def told(board):
    """What row 19 told the player: ("new", score) or ("missed", points)."""
    row = board.row(19)
    if row.startswith(NEW_HIGH_SCORE):
        return "new", int(row[len(NEW_HIGH_SCORE):])
    if row.startswith(MISSED) and row.endswith(" points."):
        return "missed", int(row[len(MISSED):-len(" points.")])
    raise AssertionError(f"row 19 reads {row!r}")


# Halving finds the number within the tries at every level but 3.
LEVELS = (1, 2, 4, 5, 6, 7, 8, 9, 10)


class Renames:
    """Counts the renames onto HISCORE.DAT in a directory (inotify), which is
    how a save that writes puts its line in place."""

    IN_MOVED_FROM = 0x40
    IN_MOVED_TO = 0x80
    IN_NONBLOCK = 0o4000

    def __init__(self, directory):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(self.IN_NONBLOCK)
        # Both halves of every rename: alike events in a row would be merged.
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, str(directory).encode(),
                                                      self.IN_MOVED_FROM | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def count(self):
        names = []
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                break
            offset = 0
            while offset < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, offset)
                if mask & self.IN_MOVED_TO:
                    names.append(data[offset + 16:offset + 16 + length].rstrip(b"\0"))
                offset += 16 + length
        os.close(self.fd)
        return names.count(e2e.FILE_NAME.encode())


class SshTest(unittest.TestCase):
    @classmethod
    def make_server(cls):
        return SshServer()

    @classmethod
    def setUpClass(cls):
        try:
            cls.server = cls.make_server()
        except Unavailable as reason:
            raise unittest.SkipTest(str(reason))

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def setUp(self):
        self.server.write_file(score_line(0))

    def players(self, count, **options):
        players = Players(self.server, count, **options)
        self.addCleanup(players.close)
        return players

    def leave(self, players):
        """Declines another game everywhere; every game says farewell and every
        client ends with status 0."""
        players.send({name: ["n"] for name in players.names})
        deadline = time.monotonic() + PATIENCE
        while True:
            left = {name: (board, status) for name, (board, status) in players.look().items()
                    if board.row(21) != FAREWELL or status != 0}
            if not left:
                break
            self.assertLess(time.monotonic(), deadline, "\n".join(
                f"{name} (client status {status}):\n" + "\n".join(board.rows)
                for name, (board, status) in left.items()))
            time.sleep(0.05)
        wait_until(lambda: not self.server.games(), PATIENCE, "the games to end")


class WholeGameTest(SshTest):
    def test_a_whole_game_over_ssh(self):
        self.server.write_file(score_line(100))
        players = self.players(1)

        def game():
            board = yield from to_board()
            first = board
            for _ in range(10):
                board = yield from win_round(board, 10)
            board = yield [], end_of_game
            return first, board
        first, board = players.play({"p0": game()})["p0"]
        self.assertEqual(first.rows, first_level_prompt(100))
        # The player's locale came through (AcceptEnv): the boxes are drawn in
        # UTF-8, not from the DEC line-drawing set, which tmux marks with SO.
        raw = players.tmux("capture-pane", "-p", "-e", "-t", "p0")
        self.assertTrue("┌" in raw and "\x0e" not in raw,
                        "the boxes are not drawn in UTF-8: the locale did not come through")
        total = int(board.score)
        self.assertEqual((board.row(17), board.row(19)),
                         (f"       Final score:  {total}",
                          f"       You set a new high score of {total}"))
        self.assertEqual(board.hi_score, "100")
        self.assertEqual(self.server.file.read_bytes(), score_line(total))
        self.assertEqual(e2e.left_in(self.server.play), [e2e.FILE_NAME])
        self.leave(players)


class GamesEndingAtOnceTest(SshTest):
    PLAYERS = 24

    def test_many_games_ending_at_the_same_moment(self):
        players = self.players(self.PLAYERS)
        scores = players.play({name: score_then_wait_at_a_guess(LEVELS[i % len(LEVELS)])
                               for i, name in enumerate(players.names)})
        renames = Renames(self.server.play)
        # Q at every guess prompt, all in one tmux command: the games end together.
        boards = players.play({name: iter_once(["q"], end_of_game) for name in players.names})
        writes = renames.count()

        best = max(scores.values())
        self.assertEqual(self.server.file.read_bytes(), score_line(best))
        messages = {name: told(board) for name, board in boards.items()}
        new = {name for name, (kind, _) in messages.items() if kind == "new"}
        print(f"scores {sorted(scores.values())}; {len(new)} told of a new high score")
        # Each save that wrote was told so, and no other.
        self.assertEqual(len(new), writes)
        for name in new:
            self.assertEqual(messages[name][1], scores[name])
        written = {scores[name] for name in new}
        self.assertIn(best, written)
        for name, (kind, points) in messages.items():
            if kind == "missed":
                # Against a score that some other save did write.
                self.assertIn(scores[name] + points, written, name)
        self.assertEqual(e2e.left_in(self.server.play), [e2e.FILE_NAME])
        self.leave(players)


class ResetAmongSavesTest(SshTest):
    SAVERS = 6

    def test_a_reset_among_saves_ends_as_some_order_of_them(self):
        players = self.players(self.SAVERS + 1)
        savers, resetter = players.names[:-1], players.names[-1]

        def ask_to_reset():
            yield [], lambda board: board.shows(TITLE_QUESTION)
            yield ["r"], lambda board: board.shows(RESET_QUESTION)
        scripts = {name: score_then_wait_at_a_guess(LEVELS[i + 3]) for i, name in
                   enumerate(savers)}
        scripts[resetter] = ask_to_reset()
        scores = players.play(scripts)
        # The savers' Q and the resetter's Y go in one tmux command.
        scripts = {name: iter_once(["q"], end_of_game) for name in savers}
        scripts[resetter] = iter_once(["y"], lambda board: not board.shows(RESET_QUESTION))
        boards = players.play(scripts)

        final = self.server.file.read_bytes()
        self.assertRegex(final, WHOLE_LINE)
        seen = {name: told(boards[name]) for name in savers}
        # Some order of the saves and the reset, one at a time, gives exactly the
        # file and what every player was told.
        orders = []
        for order in itertools.permutations(savers + [resetter]):
            current, outcome = 0, {}
            for name in order:
                if name == resetter:
                    current = 0
                elif scores[name] > current:
                    current, outcome[name] = scores[name], ("new", scores[name])
                else:
                    outcome[name] = ("missed", current - scores[name])
            if score_line(current) == final and outcome == seen:
                orders.append(order)
        self.assertTrue(orders, f"no order gives {final!r} and {seen} from {scores}")
        print(f"scores {scores}, file {final!r}: {len(orders)} orders give what was seen")

        def leave_the_title():
            board = yield ["n"], at_level_prompt(1)
            yield ["1", "Enter"], lambda b: b.cursor == GUESS_PROMPT
            board = yield ["q"], end_of_game
            return board
        board = players.play({resetter: leave_the_title()})[resetter]
        # The reset set its high score to 0, which its board shows; the end of
        # its game, a score of 0, is told against what the file holds by then.
        self.assertEqual((board.hi_score, board.row(19)),
                         ("0", f"       Sorry, you missed the high score by {int(final)} points."))
        self.assertEqual(self.server.file.read_bytes(), final)
        self.leave(players)


class LostConnectionTest(SshTest):
    def test_the_game_ends_with_its_connection(self):
        for way in ("client killed", "connection dropped"):
            with self.subTest(way=way):
                players = Players(self.server, 1)
                try:
                    players.play({"p0": score_then_wait_at_a_guess(1)})
                    games = self.server.games()
                    self.assertEqual(len(games), 1)
                    game = games[0]
                    if way == "client killed":
                        victim = e2e.descendant(int(players.tmux(
                            "display-message", "-p", "-t", "p0", "#{pane_pid}")), "ssh")
                    else:
                        # The server's end of the connection, which holds the
                        # game's terminal.
                        victim = int(e2e._stat_fields(game)[1][1])
                    start = time.monotonic()
                    os.kill(victim, signal.SIGKILL)
                    wait_until(lambda: e2e.process_state(game) is None, 1.0,
                               "the game to end with its connection")
                    print(f"{way}: the game was gone after {e2e.elapsed(start) * 1000:.0f} ms")
                    self.assertRegex(self.server.file.read_bytes(), WHOLE_LINE)
                    self.assertEqual(sorted(os.listdir(self.server.play)), [e2e.FILE_NAME])
                finally:
                    players.close()


def main(usage=__doc__, tools=("tmux", "ssh", "ssh-keygen")):
    """Runs the tests of the script that was started, with the game it was given."""
    global TAVRIN
    if len(sys.argv) < 2:
        sys.exit(usage)
    TAVRIN = os.path.abspath(sys.argv.pop(1))
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if not os.access(SSHD, os.X_OK):
        missing.append(SSHD)
    if missing:
        print(f"skipped: {', '.join(missing)} not installed")
        sys.exit(e2e.SKIPPED)
    result = unittest.main(exit=False).result
    # A class skipped as a whole counts no test run.
    if result.wasSuccessful() and result.skipped and len(result.skipped) >= result.testsRun:
        print(f"skipped: {result.skipped[0][1]}")
        sys.exit(e2e.SKIPPED)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
