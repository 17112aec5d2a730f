#!/usr/bin/env python3
"""The game served by sshd with the package's own configuration
(packaging/hosting/sshd_config), as tavrin-ssh.service runs it: a private sshd
on 127.0.0.1 whose configuration is the packaged one with only its port,
addresses, account and paths replaced. A game that sets a high score, whose
line reaches a stand-in for the system log; a game ended by its idle
timeout; sessions without a terminal refused; a client that names its
character type "UTF-8" alone. Skipped (77) where sshd cannot run.

As root, sshd runs in a mount namespace of its own whose /dev holds a
datagram socket of the test's as /dev/log; elsewhere the log's test is
skipped with the reason.

Usage: ssh_service_test.py PATH-TO-tavrin [unittest arguments]
"""

import os
import re
import shlex
import shutil
import socket
import subprocess
import time
from pathlib import Path

import e2e_support as e2e
import ssh_test
from e2e_support import FAREWELL, GUESS_PROMPT, score_line
from patience import PATIENCE
from ssh_test import SshServer, SshTest, at_level_prompt, end_of_game, win_round
from tmux_session import wait_until

CONFIG = Path(__file__).resolve().parents[2] / "packaging" / "hosting" / "sshd_config"
TERMINAL_NEEDED = "tavrin: this game needs a terminal: connect with ssh -t"
# The packaged command passes --no-reset.
TITLE_QUESTION = "Do you want instructions? <y/N>"
# What the tests give a game to sit idle before sshd ends it.
IDLE_TIMEOUT = 5

# In a mount namespace of sshd's own: /dev as it is, but with the test's
# socket as /dev/log (which may not exist outside), on a tmpfs that the
# namespace alone sees. Then sshd, which every game inherits it from. The
# terminals' multiplexer is devpts' own, as in a container: a bound
# /dev/ptmx finds no pts beside it.
STAND_IN_LOG = r"""
set -e
real=$1 socket=$2
shift 2
mount --rbind /dev "$real"
mount -t tmpfs -o mode=0755 tavrin-dev /dev
for entry in "$real"/* "$real"/.[!.]*; do
  [ -e "$entry" ] || [ -L "$entry" ] || continue
  name=${entry##*/}
  case $name in log|ptmx) continue ;; esac
  if [ -L "$entry" ]; then
    ln -s "$(readlink "$entry")" "/dev/$name"
  elif [ -d "$entry" ]; then
    mkdir "/dev/$name"
    mount --rbind "$entry" "/dev/$name"
  else
    touch "/dev/$name"
    mount --bind "$entry" "/dev/$name"
  fi
done
ln -s pts/ptmx /dev/ptmx
touch /dev/log
mount --bind "$socket" /dev/log
exec "$@"
"""


class PackagedServer(SshServer):
    """sshd with the packaged configuration; `overrides` are sshd -o options
    on top (a short idle timeout)."""

    def __init__(self, overrides=()):
        self.overrides = list(overrides)
        self.log_socket = None
        self.log_unavailable = None
        # As root the configuration's strict modes hold: every directory above
        # the players' keys must be root's and shut to others, as /run is.
        super().__init__(parent="/run" if os.geteuid() == 0 else None)

    def _config(self):
        text = CONFIG.read_text()
        replacements = [
            ("Port 2222", f"Port {self.port}\nListenAddress 127.0.0.1"),
            ("HostKey /etc/tavrin/ssh_host_ed25519_key", f"HostKey {self.root / 'host_key'}"),
            ("AllowUsers tavrin", f"AllowUsers {self.user}"),
            ("AuthorizedKeysFile /etc/tavrin/authorized_keys",
             f"AuthorizedKeysFile {self.root / 'authorized_keys'}"),
            ("cd /var/lib/tavrin/scores && exec /usr/games/tavrin ",
             f"cd {shlex.quote(str(self.play))} && exec {shlex.quote(str(self.game))} "),
        ]
        for old, new in replacements:
            if old not in text:
                raise AssertionError(f"the packaged configuration has no {old!r}")
            text = text.replace(old, new)
        if os.geteuid() != 0:
            # The keys lie in a temporary directory, below the world-writable /tmp.
            text += "StrictModes no\n"
        return text

    def _command(self, config):
        command = [*super()._command(config), *(f"-o{option}" for option in self.overrides)]
        if self.log_socket is None:
            self._make_log()
        if self.log_socket is None:
            return command
        real = self.root / "dev"
        real.mkdir(exist_ok=True)
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c", STAND_IN_LOG, "sh",
                str(real), str(self.root / "log.socket"), *command]

    def _make_log(self):
        if os.geteuid() != 0:
            self.log_unavailable = "not root: no mount namespace for a stand-in /dev/log"
            return
        if shutil.which("unshare") is None or shutil.which("mount") is None:
            self.log_unavailable = "unshare or mount not installed (util-linux, mount)"
            return
        probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
        if probe.returncode != 0:
            self.log_unavailable = f"no mount namespace here: {probe.stderr.strip()}"
            return
        self.log_socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.log_socket.bind(str(self.root / "log.socket"))
        # The games run as the players' account, which must be let in.
        (self.root / "log.socket").chmod(0o666)

    def _make_account(self):
        user = super()._make_account()
        if self.account:
            # As the package makes it: only the players may look in.
            os.chmod(self.play, 0o2770)
        return user

    def log_lines(self, count, timeout=PATIENCE):
        """The next `count` lines sent to the stand-in log."""
        lines = []
        deadline = time.monotonic() + timeout
        while len(lines) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{len(lines)} of {count} log lines came: {lines}")
            self.log_socket.settimeout(left)
            try:
                lines.append(self.log_socket.recv(65536).decode())
            except socket.timeout:
                continue
        return lines

    def close(self):
        super().close()
        if self.log_socket is not None:
            self.log_socket.close()


def to_board():
    """From the connection to the first level prompt."""
    yield [], lambda board: board.shows(TITLE_QUESTION)
    return (yield ["n"], at_level_prompt(1))


class ServiceTest(SshTest):
    overrides = ()

    @classmethod
    def make_server(cls):
        return PackagedServer(cls.overrides)


class PackagedGameTest(ServiceTest):
    def test_a_game_sets_a_high_score_and_logs_it(self):
        if self.server.log_socket is None:
            self.skipTest(self.server.log_unavailable)
        players = self.players(1)

        def game():
            board = yield from to_board()
            board = yield from win_round(board, 1)
            yield ["1", "Enter"], lambda b: b.cursor == GUESS_PROMPT and b.game_no == "2"
            board = yield ["q"], end_of_game
            yield ["n"], lambda b: b.row(21) == FAREWELL
            return int(board.score)
        score = players.play({"p0": game()})["p0"]
        self.assertGreater(score, 0)
        self.assertEqual(self.server.file.read_bytes(), score_line(score))
        wait_until(lambda: players.look()["p0"][1] == 0, PATIENCE, "the client to end with 0")
        [line] = self.server.log_lines(1)
        file = re.escape(str(self.server.play / e2e.FILE_NAME))
        self.assertRegex(line, rf"^<13>[A-Z][a-z]{{2}} [ \d]\d \d\d:\d\d:\d\d tavrin\[\d+\]: "
                               rf"new high score: account={re.escape(self.server.user)} "
                               rf"client=127\.0\.0\.1 old=0 new={score} file={file}$")

    def test_the_locale_utf_8_alone_draws_utf_8_boxes(self):
        # As a Mac's ssh client sends it; no locale of that name exists here.
        players = self.players(1, client_env={"LC_CTYPE": "UTF-8"})
        players.play({"p0": to_board()})
        raw = players.tmux("capture-pane", "-p", "-e", "-t", "p0")
        self.assertTrue("┌" in raw and "\x0e" not in raw,
                        "the boxes are not drawn in UTF-8 for LC_CTYPE=UTF-8")

    def test_a_session_without_a_terminal_is_told_and_ends_at_once(self):
        client = shlex.split(self.server.client(terminal="-T"))
        # scp's options are ssh's, but for the port's.
        options = [option for option in client[1:-1] if option != "-T"]
        options[options.index("-p")] = "-P"
        scp = ["scp", "-O", *options]
        source = self.server.root / "copied"
        source.write_text("x\n")
        for way, command in (("a command", [*client, "id"]), ("no command", client),
                             ("scp", [*scp, str(source), f"{self.server.user}@127.0.0.1:x"])):
            with self.subTest(way=way):
                result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                        text=True, timeout=PATIENCE)
                self.assertEqual(result.returncode, 1, result.stderr)
                if way != "scp":
                    self.assertEqual((result.stdout, result.stderr), ("", TERMINAL_NEEDED + "\n"))
                wait_until(lambda: not self.server.games(), PATIENCE, "the game to end")
        self.assertEqual(e2e.left_in(self.server.play), [e2e.FILE_NAME])


class IdleTimeoutTest(ServiceTest):
    overrides = (f"ChannelTimeout=session:*={IDLE_TIMEOUT}s",)

    def test_an_idle_game_ends_with_its_connection(self):
        players = self.players(1)
        players.play({"p0": to_board()})
        start = time.monotonic()
        games = self.server.games()
        self.assertEqual(len(games), 1)
        wait_until(lambda: players.look()["p0"][1] is not None, IDLE_TIMEOUT + PATIENCE,
                   "the player's ssh to exit")
        wait_until(lambda: e2e.process_state(games[0]) is None, PATIENCE, "the game to end")
        waited = time.monotonic() - start
        print(f"the idle game ended after {waited:.1f} s")
        self.assertGreaterEqual(waited, IDLE_TIMEOUT - 1)
        self.assertRegex(self.server.file.read_bytes(), e2e.WHOLE_LINE)


if __name__ == "__main__":
    ssh_test.main(__doc__, ("tmux", "ssh", "ssh-keygen", "scp"))
