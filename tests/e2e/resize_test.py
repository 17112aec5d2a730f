#!/usr/bin/env python3
"""The real game in a tmux pane that is resized under it: larger, where what
lies beside and below the game's 80 x 25 must survive; smaller, where a notice
takes the board's place and keys typed meanwhile wait; and back, where the
board comes back exactly and the game goes on with those keys.

Usage: resize_test.py PATH-TO-tavrin [unittest arguments]
"""

import os
import signal

import e2e_support as e2e
from e2e_support import GUESS_PROMPT, GameTest, Player, score_line
from screens import TITLE

BOARD_TEXTS = ("TAVRIN", "Hi-score", "│", "─", "Enter your guess")


class ResizeTest(GameTest):
    def resize(self, run, cols, rows):
        run.session.tmux("resize-window", "-t", "test", "-x", str(cols), "-y", str(rows))

    def test_larger_smaller_and_back_again(self):
        run = self.start(hiscore=score_line(77))
        player = Player(run)
        player.title_to_board()
        board = player.enter_level(4)
        guess_row = board.row(13)

        def with_guess(typed):
            rows = list(board.rows)
            rows[12] = guess_row.ljust(25) + typed
            return rows

        # Larger: the game keeps to its 80 x 25, and what another program wrote
        # beside and below it outlives the repaint that a resize brings.
        self.resize(run, 100, 30)
        run.session.wait_for_screen(lambda rows: len(rows) == 30, what="the larger pane")
        with open(run.session.pane_tty(), "wb", buffering=0) as pane:
            pane.write(b"\x1b7\x1b[3;85Hbeside\x1b[28;5Hbelow\x1b8")
        os.kill(run.pid(), signal.SIGWINCH)
        run.keys("1")
        larger = run.wait(lambda b: b.row(13) == with_guess("1")[12], "the digit at the guess")
        self.assertEqual([row[:80].rstrip() for row in larger.rows[:25]], with_guess("1"))
        self.assertEqual(larger.row(3)[84:], "beside")
        self.assertEqual(larger.row(28), "    below")

        # Smaller: only the notice, and the keys typed meanwhile wait.
        self.resize(run, 60, 20)
        notice = "This needs a terminal of 80 x 25; this one is 60 x 20."
        run.session.wait_for_screen(lambda rows: rows == [notice] + [""] * 19, what="the notice")
        run.keys("BSpace", "2", "5")
        self.assertFalse(any(text in row for row in run.session.capture() for text in BOARD_TEXTS))

        # Back to 80 x 25: the board exactly, then the keys typed at the notice.
        self.resize(run, 80, 25)
        self.assertScreen(run.wait(lambda b: b.rows == with_guess("25"), "the board again"),
                          with_guess("25"))
        run.keys("Enter")
        after = run.wait(lambda b: b.last_guess == "25", "the guess taken")
        if after.cursor == GUESS_PROMPT:
            player.quit_game()
        else:
            self.assertEqual(after.message, "Right on ===")
            player.enter_level(1)
            player.quit_game()
        run.wait_text("Want to play again? <y/N>")
        run.keys("n")
        self.assertEndedNormally(run)

    def test_started_too_small_it_waits_for_room_or_for_q(self):
        notice = "This needs a terminal of 80 x 25; this one is 80 x 24."
        run = self.start(width=80, height=24)
        run.session.wait_for_screen(lambda rows: rows[0] == notice, what="the notice")
        self.resize(run, 80, 25)
        self.assertScreen(run.wait(lambda b: b.rows == TITLE, "the title screen"), TITLE)
        run.keys("n")
        Player(run).at_level_prompt("1")

        for key in ("q", "Escape", "C-c"):
            with self.subTest(key=key):
                run = self.start(width=70, height=20)
                run.session.wait_for_screen(lambda rows: rows[0].startswith("This needs"),
                                            what="the notice")
                run.keys(key)
                self.assertEqual(run.status(), 1)
                self.assertEqual(run.errors(), "tavrin: This program needs a terminal of at "
                                 "least 80 columns and 25 rows; this one has 70 columns and "
                                 "20 rows.\n")
                self.assertEqual(run.settings("after"), run.settings("before"))
                self.assertFalse(run.file.exists(), "the high-score file was made")


if __name__ == "__main__":
    e2e.main(needs=("tmux",))
