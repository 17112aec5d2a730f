#!/usr/bin/env python3
"""The real game in a tmux pane when setting the terminal up fails: one line
on standard error, a non-zero status, and the terminal as it was; and when it
is started with standard descriptors closed.

Usage: terminal_setup_test.py PATH-TO-tavrin [unittest arguments]
"""

import e2e_support as e2e
from e2e_support import GameTest


class SetUpFailureTest(GameTest):
    def test_no_descriptor_left_for_the_signal_pipe(self):
        # One descriptor above the three standard ones lets the program load,
        # but not open the two ends of a pipe.
        run = self.start(prefix="sh -c 'ulimit -n 4; exec \"$@\"' sh")
        self.assertEqual(run.status(), 1)
        self.assertEqual(run.errors(),
                         "tavrin: cannot start: pipe: Too many open files\n")
        self.assertEqual(run.settings("after"), run.settings("before"))
        self.assertTrue(run.board().cursor[2], "cursor left hidden")
        self.assertFalse(run.file.exists())

    def test_closed_standard_descriptors(self):
        # (what is closed, exit status, error output); a closed keyboard reads
        # as an empty file, whose end ends the game.
        cases = [
            ("<&-", 0, ""),
            (">&-", 1, "tavrin: standard output is closed\n"),
            ("<&- >&-", 1, "tavrin: standard output is closed\n"),
        ]
        for closing, status, errors in cases:
            with self.subTest(closing=closing):
                run = self.start(prefix=f"sh -c 'exec \"$@\" {closing}' sh")
                self.assertEqual(run.status(), status, run.errors())
                self.assertEqual(run.errors(), errors)
                self.assertEqual(run.settings("after"), run.settings("before"))
                self.assertTrue(run.board().cursor[2], "cursor left hidden")

    def test_a_keyboard_that_cannot_be_read_ends_with_one_line(self):
        # The terminal itself, opened for writing only: set up as any other,
        # but the first bytes it gives (the cursor's report) cannot be read.
        run = self.start(prefix="sh -c 'exec \"$@\" 0> /dev/tty' sh")
        self.assertEqual(run.status(), 1, run.errors())
        self.assertEqual(run.errors(), "tavrin: cannot read the keyboard: Bad file descriptor\n")
        self.assertEqual(run.settings("after"), run.settings("before"))
        self.assertTrue(run.board().cursor[2], "cursor left hidden")


if __name__ == "__main__":
    e2e.main(needs=("tmux",))
