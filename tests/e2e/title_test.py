#!/usr/bin/env python3
"""The title screen of the real game in a tmux pane: its three ways on (play,
instructions, reset of the high score) and the keys it passes over; the title
without the reset (--no-reset); a start while another process holds the lock
on the high-score file.

Usage: title_test.py PATH-TO-tavrin [unittest arguments]
"""

import fcntl
import time

import e2e_support as e2e
from e2e_support import GameTest, Player, score_line
from screens import INSTRUCTIONS, RESET_PROMPT_ROW, TITLE, IGNORED_KEYS, first_level_prompt


def leave_game(test, run, player):
    """From the level prompt of a first game: one level, Q, and no new game."""
    player.enter_level(1)
    player.quit_game()
    run.wait_text("Want to play again? <y/N>")
    run.keys("n")
    test.assertEndedNormally(run)


class TitleTest(GameTest):
    def at_title(self, run):
        board = run.wait(lambda b: b.rows == TITLE, "the title screen")
        self.assertFalse(board.cursor[2], "cursor shown on the title screen")
        return board

    def test_title_screen_and_the_answers_that_start_the_game(self):
        for key in ("n", "N", "Enter"):
            with self.subTest(key=key):
                run = self.start(hiscore=score_line(1234))
                player = Player(run)
                self.assertScreen(self.at_title(run), TITLE)
                run.keys(key)
                self.assertScreen(player.at_level_prompt(), first_level_prompt(1234))
                leave_game(self, run, player)
                self.assertEqual(run.file_bytes(), score_line(1234))

    def test_instructions_page_then_any_key_starts_the_game(self):
        # The key that ends the page is used up: a digit does not reach the level.
        for key in ("5", "Up", "C-Left", "S-F1", "C-c", "Enter"):
            with self.subTest(key=key):
                run = self.start()
                player = Player(run)
                self.at_title(run)
                run.keys("y")
                board = run.wait(lambda b: b.rows == INSTRUCTIONS, "the instructions page")
                self.assertFalse(board.cursor[2], "cursor shown on the instructions page")
                run.keys(key)
                self.assertScreen(player.at_level_prompt(), first_level_prompt(0))
                leave_game(self, run, player)

    def test_reset_dialog(self):
        # (keys after "r", whether the high score is reset)
        cases = [
            (["y"], True),
            (["Y"], True),
            (["n"], False),
            (["N"], False),
            (["Enter"], False),
            (["r", "x", "Up", "F3", "C-c", "y"], True),  # only y, n and Enter answer
            (["y", "r", "y"], True),                    # the dialog opens again
            (["n", "r", "n"], False),
        ]
        for answers, resets in cases:
            with self.subTest(answers=answers):
                run = self.start(hiscore=score_line(1100))
                player = Player(run)
                self.at_title(run)
                run.keys("r")
                prompt = TITLE[:11] + [RESET_PROMPT_ROW] + TITLE[12:]
                run.wait(lambda b: b.rows == prompt, "the reset prompt")
                run.keys(*answers)  # typed ahead, they are taken in order
                board = self.at_title(run)  # the prompt's row cleared, the question kept
                self.assertScreen(board, TITLE)
                expected = score_line(0) if resets else score_line(1100)
                self.assertEqual(run.file_bytes(), expected)
                # A reset followed by the instructions looks like the instructions alone.
                run.keys("y")
                run.wait(lambda b: b.rows == INSTRUCTIONS, "the instructions page")
                run.keys("x")
                self.assertScreen(player.at_level_prompt(), first_level_prompt(0 if resets else 1100))
                self.assertEqual(run.bells(), 0)
                leave_game(self, run, player)
                self.assertEqual(run.file_bytes(), expected)

    def test_keys_without_a_character_are_passed_over_at_both_questions(self):
        run = self.start(hiscore=score_line(1100))
        player = Player(run)
        self.at_title(run)
        run.keys(*IGNORED_KEYS)
        # Had any of them answered, "r" would not open the dialog on this screen.
        run.keys("r")
        prompt = TITLE[:11] + [RESET_PROMPT_ROW] + TITLE[12:]
        run.wait(lambda b: b.rows == prompt, "the reset prompt")
        run.keys(*IGNORED_KEYS)
        run.keys("n")
        self.assertScreen(self.at_title(run), TITLE)
        self.assertEqual(run.file_bytes(), score_line(1100), "a key without a character reset")
        run.keys("n")
        self.assertScreen(player.at_level_prompt(), first_level_prompt(1100))
        self.assertEqual(run.bells(), 0)
        leave_game(self, run, player)

    def test_no_reset_offers_none_and_takes_r_as_any_other_key(self):
        run = self.start(hiscore=score_line(1100), args=["--no-reset"])
        player = Player(run)
        title = TITLE[:9] + ["     Do you want instructions? <y/N>"] + TITLE[10:]
        board = run.wait(lambda b: b.rows == title, "the title without the reset")
        self.assertFalse(board.cursor[2], "cursor shown on the title screen")
        # Had R opened the dialog, "y" would reset instead of showing the page.
        run.keys("r", "R", "y")
        page = title[:11] + INSTRUCTIONS[11:]
        run.wait(lambda b: b.rows == page, "the instructions page")
        run.keys("r")
        self.assertScreen(player.at_level_prompt(), first_level_prompt(1100))
        self.assertEqual(run.bells(), 0)
        leave_game(self, run, player)
        self.assertEqual(run.file_bytes(), score_line(1100))

    def test_a_lock_held_elsewhere_costs_the_start_and_the_end_nothing(self):
        run = self.start(hiscore=score_line(1234), hold=True)
        player = Player(run)
        # As a backup job or an operator's flock would hold it, for the whole game.
        with open(run.file, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            start = time.monotonic()
            run.release()
            self.at_title(run)
            self.assertLess(e2e.elapsed(start), 2.0, "the title waited for the lock")
            run.keys("n")
            self.assertEqual(player.at_level_prompt().hi_score, "1234")
            player.enter_level(1)
            start = time.monotonic()
            player.quit_game()
            run.wait_text("Want to play again? <y/N>")
            self.assertLess(e2e.elapsed(start), 2.0, "the end of the game waited for the lock")
            self.assertEqual(run.board().row(19),
                             "       Sorry, you missed the high score by 1234 points.")
            run.keys("n")
            self.assertEndedNormally(run)
        self.assertEqual(run.file_bytes(), score_line(1234))


if __name__ == "__main__":
    e2e.main()
