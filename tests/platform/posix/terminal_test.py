#!/usr/bin/env python3
"""Runs terminal_demo on a real terminal (a tmux pane) and checks what it leaves.

Usage: terminal_test.py PATH-TO-terminal_demo

The pane is filled with known text before the demo starts, so that cells the
program never writes can be seen to keep it. The demo writes its screen model to
a file before every wait; the pane must come to show exactly that model.
"""

import os
import shlex
import shutil
import signal
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tests" / "support"))
from patience import PATIENCE  # noqa: E402
from tmux_session import TmuxSession, terminal_settings, wait_until  # noqa: E402

DEMO = None  # set from the command line

ROWS, COLS, SCROLL_ROWS = 25, 80, 24
# Rows 1-24 of 79 characters, then a short row 25 without a line end, so that
# the demo starts with the cursor on row 25 and must scroll before anything.
PREFILL = [f"{row:02d}" + chr(ord("a") + row - 1) * 77 for row in range(1, SCROLL_ROWS + 1)]
PREFILL.append("row25 prefill")


class Model:
    """The demo's screen model as of its last wait."""

    def __init__(self, text):
        lines = text.splitlines()
        fields = {line.split()[0]: line.split()[1:] for line in lines[:3]}
        self.pid = int(fields["pid"][0])
        row, col, visible = fields["cursor"]
        self.cursor = (int(row), int(col), visible == "1")
        self.scrolls = int(fields["scrolls"][0])
        self.cells = [[None if line[i:i + 2] == "--" else int(line[i:i + 2], 16)
                       for i in range(0, 2 * COLS, 2)] for line in lines[3:3 + ROWS]]

    def row_text(self, row):
        return "".join(" " if code is None else chr(code) for code in self.cells[row - 1]).rstrip()

    def expected_screen(self, before):
        """What the terminal shows: written cells as code page 437, the others
        what `before` (rows of text) had there, moved up with every scroll."""
        rows = []
        for row in range(1, ROWS + 1):
            origin = row if row == ROWS else row + self.scrolls
            source = before[origin - 1] if origin <= len(before) else ""
            cells = []
            for col in range(1, COLS + 1):
                code = self.cells[row - 1][col - 1]
                if code is None:
                    cells.append(source[col - 1] if col <= len(source) else " ")
                else:
                    cells.append(bytes([code]).decode("cp437"))
            rows.append("".join(cells).rstrip())
        return rows


class DemoRun:
    """The demo in a fresh pane, started from sh, which records the terminal
    settings before and after it and its exit status, then keeps the pane as
    the demo left it."""

    def __init__(self, *, locale="C.UTF-8", width=COLS, height=ROWS, prefill=PREFILL,
                 stdin_from=None, stdout_to_file=False):
        self._dir = tempfile.TemporaryDirectory(prefix="tavrin-terminal-")
        self.dir = Path(self._dir.name)
        self.prefill = prefill
        (self.dir / "prefill").write_text("\n".join(prefill))
        demo = f"{shlex.quote(DEMO)} model 2> err"
        if stdin_from is not None:
            demo = f"{stdin_from} | {demo}"
        if stdout_to_file:
            demo += " > out"
        script = (f"ulimit -c 0; stty -g > before; cat prefill; {demo}; rc=$?; "
                  f"stty -g > after; echo $rc > status; exec sleep 600")
        self.session = TmuxSession(script, width=width, height=height, cwd=self.dir,
                                   env={"LANG": locale, "LC_ALL": locale})

    def close(self):
        self.session.kill_server()
        self._dir.cleanup()

    def file(self, name):
        path = self.dir / name
        return path.read_text() if path.exists() else None

    def model(self, ready=lambda model: True, timeout=PATIENCE, what="the demo's model"):
        def current():
            text = self.file("model")
            model = Model(text) if text else None
            return model if model and ready(model) else None
        return wait_until(current, timeout, what)

    def wait_for_model_on_screen(self, model, before=None):
        expected = model.expected_screen(self.prefill if before is None else before)
        try:
            return self.session.wait_for_screen(lambda rows: rows == expected,
                                                what="the model on the screen")
        except AssertionError:
            shown = self.session.capture()
            diff = [f"row {i + 1}: expected {e!r}\n        shown    {s!r}"
                    for i, (e, s) in enumerate(zip(expected, shown)) if e != s]
            raise AssertionError("screen differs from the model:\n" + "\n".join(diff)) from None

    def status(self, timeout=PATIENCE):
        return int(wait_until(lambda: self.file("status"), timeout, "the demo to end"))

    def settings(self, name):
        return self.file(name).strip()


def process_gone(pid):
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):  # gone between the open and the read
        return True
    return state in ("Z", "X")


def process_state(pid):
    return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]


def expect_cursor(test, session, model):
    row, col, _ = model.cursor
    test.assertEqual(session.cursor(), (min(col, COLS), row, True))


class TerminalTest(unittest.TestCase):
    def run_demo(self, **options):
        run = DemoRun(**options)
        self.addCleanup(run.close)
        return run

    def keys_typed(self, run, keys_row):
        return run.model(lambda model: model.row_text(18) == keys_row, what=repr(keys_row))

    def test_shows_the_model_reads_keys_and_hands_back(self):
        for locale in ("C.UTF-8", "C"):
            with self.subTest(locale=locale):
                run = self.run_demo(locale=locale)
                model = run.model()
                run.wait_for_model_on_screen(model)
                expect_cursor(self, run.session, model)

                # Ctrl+C is a key; Esc, Up and F1 typed ahead come in order.
                run.session.send_keys("C-c", "Escape", "Up", "F1")
                self.keys_typed(run, "keys: 3 27 0 0")
                run.session.send_keys("p", "Up", "a")
                model = run.model(lambda model: model.row_text(19) == "poll: 0,72 97",
                                  what="the polled keys")
                self.assertEqual(model.row_text(18), "keys: 3 27 0 0 112")
                if locale == "C.UTF-8":
                    run.session.send_keys("é", literal=True)
                    model = self.keys_typed(run, "keys: 3 27 0 0 112 130")
                run.wait_for_model_on_screen(model)
                expect_cursor(self, run.session, model)

                run.session.send_keys("q")
                self.assertEqual(run.status(), 0)
                self.assertEqual(run.settings("after"), run.settings("before"))
                run.wait_for_model_on_screen(model)
                expect_cursor(self, run.session, model)

    def test_termination_signal_hands_back_and_ends_by_it(self):
        for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=signal_number.name):
                run = self.run_demo()
                model = run.model()
                run.wait_for_model_on_screen(model)
                os.kill(model.pid, signal_number)
                self.assertEqual(run.status(), 128 + signal_number)
                self.assertEqual(run.settings("after"), run.settings("before"))
                run.wait_for_model_on_screen(model)
                expect_cursor(self, run.session, model)

    def test_lost_terminal_ends_the_process_at_once(self):
        run = self.run_demo()
        model = run.model()
        run.wait_for_model_on_screen(model)
        run.session.kill_server()
        wait_until(lambda: process_gone(model.pid), PATIENCE, "the demo to end")

    def test_stop_and_continue_give_the_terminal_back_and_repaint(self):
        run = self.run_demo()
        model = run.model()
        run.wait_for_model_on_screen(model)
        tty = run.session.pane_tty()
        raw = terminal_settings(tty)
        self.assertNotEqual(raw, run.settings("before"))

        def clear_pane():
            # The clear is written from outside the demo, as another program
            # would. Once, on a loaded machine, it did not show in time; it is
            # sent again before the test gives up.
            for attempt in range(3):
                with open(tty, "wb", buffering=0) as pane:
                    pane.write(b"\x1b[H\x1b[2J")
                try:
                    run.session.wait_for_screen(lambda rows: not any(rows), timeout=PATIENCE / 3,
                                                what="a cleared pane")
                    return
                except AssertionError:
                    if attempt == 2:
                        raise

        os.kill(model.pid, signal.SIGTSTP)
        wait_until(lambda: process_state(model.pid) == "T", PATIENCE, "the demo to stop")
        self.assertEqual(terminal_settings(tty), run.settings("before"))
        self.assertTrue(run.session.cursor()[2], "cursor shown while stopped")

        clear_pane()
        os.kill(model.pid, signal.SIGCONT)
        run.wait_for_model_on_screen(model, before=[])
        self.assertEqual(terminal_settings(tty), raw)
        run.session.send_keys("z")
        model = self.keys_typed(run, "keys: 122")

        clear_pane()
        os.kill(model.pid, signal.SIGWINCH)
        run.wait_for_model_on_screen(model, before=[])

        run.session.send_keys("q")
        self.assertEqual(run.status(), 0)
        self.assertEqual(run.settings("after"), run.settings("before"))

    def test_too_small_terminal_shows_a_notice_until_it_is_left(self):
        for key in ("q", "Escape", "C-c"):
            with self.subTest(key=key):
                run = self.run_demo(width=70, height=20, prefill=["left as it was"])
                run.session.wait_for_screen(
                    lambda rows: rows == ["This needs a terminal of 80 x 25; this one is 70 x 20."]
                    + [""] * 19, what="the notice")
                self.assertFalse(run.session.cursor()[2], "cursor shown over the notice")
                run.session.send_keys(key)
                self.assertEqual(run.status(), 1)
                self.assertEqual(run.file("err"),
                                 "This program needs a terminal of at least 80 columns and 25 "
                                 "rows; this one has 70 columns and 20 rows.\n")
                self.assertEqual(run.settings("after"), run.settings("before"))
                self.assertIsNone(run.file("model"))
                self.assertEqual(run.session.capture(), ["left as it was"] + [""] * 19)
                self.assertEqual(run.session.cursor(), (15, 1, True))

    def test_too_small_terminal_starts_once_it_has_grown(self):
        run = self.run_demo(width=80, height=24, prefill=PREFILL[:23])
        run.session.wait_for_screen(
            lambda rows: rows[0] == "This needs a terminal of 80 x 25; this one is 80 x 24.",
            what="the notice")
        run.session.tmux("resize-window", "-t", "test", "-x", "80", "-y", "25")
        model = run.model()
        run.wait_for_model_on_screen(model, before=PREFILL[:23])
        run.session.send_keys("q")
        self.assertEqual(run.status(), 0)
        self.assertEqual(run.settings("after"), run.settings("before"))

    def test_redirected_keyboard_takes_bytes_until_the_end(self):
        run = self.run_demo(stdin_from=r"printf 'a\033\003'")
        self.assertEqual(run.status(), 0)
        model = run.model()
        self.assertEqual(model.row_text(18), "keys: 97 27 3")
        # Not asked where its cursor is, the demo starts at (1, 1), not row 25.
        self.assertEqual(model.scrolls, 2)
        run.wait_for_model_on_screen(model)
        self.assertEqual(run.settings("after"), run.settings("before"))
        self.assertEqual(run.file("err"), "")

    def test_redirected_screen_gets_the_same_stream(self):
        run = self.run_demo(stdout_to_file=True)
        run.model()
        run.session.send_keys("q")
        self.assertEqual(run.status(), 0)
        out = (run.dir / "out").read_bytes()
        self.assertIn(b"row 25 stays", out)
        self.assertIn("┌───┐".encode(), out)
        self.assertNotIn(b"\x1b[6n", out)
        self.assertEqual(run.session.capture(), PREFILL)
        self.assertEqual(run.settings("after"), run.settings("before"))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    DEMO = os.path.abspath(sys.argv.pop(1))
    if shutil.which("tmux") is None:
        print("skipped: tmux not installed")
        sys.exit(77)  # reported by ctest as skipped
    unittest.main()
