#!/usr/bin/env python3
"""Whole games of the real binary in a tmux pane, played by reading the board:
winning by halving, running out of tries, Q at both prompts, the keys that the
prompts pass over, and the board in both kinds of terminal.

Usage: game_test.py PATH-TO-tavrin [unittest arguments]
"""

import e2e_support as e2e
from e2e_support import (FAREWELL, GUESS_PROMPT, LEVEL_PROMPT, PLAY_AGAIN, GameTest, Player,
                         cells, score_line)
from screens import IGNORED_KEYS, first_level_prompt


def end_lines(board):
    return board.row(17), board.row(19), board.row(21)


class WinningGameTest(GameTest):
    def test_a_player_who_halves_wins_every_round_and_sets_the_high_score(self):
        run = self.start(hiscore=score_line(100))
        player = Player(run)
        player.title_to_board()
        total = 0
        for round_no in range(1, 11):
            board = player.at_level_prompt(str(round_no))
            self.assertEqual((board.score, board.try_no), (str(total), "1"))
            tries, points, board = player.win_round(level=10)
            total += points
            self.assertEqual((board.message, board.score), ("Right on ===", str(total)))
        board = run.wait(lambda b: b.row(21) == PLAY_AGAIN, "the play-again question")
        self.assertEqual(end_lines(board), (f"       Final score:  {total}",
                                            f"       You set a new high score of {total}",
                                            PLAY_AGAIN))
        # The panel after the tenth round; the high score field keeps the old value.
        self.assertEqual((board.game_no, board.score, board.hi_score, board.level, board.range,
                          board.max_try), ("10", str(total), "100", "10", "500", "11"))
        self.assertFalse(board.cursor[2])
        self.assertEqual(run.file_bytes(), score_line(total))

        # The next game starts on a fresh board that shows the new high score.
        run.keys("Y")
        self.assertScreen(player.at_level_prompt("1"), first_level_prompt(total))
        player.enter_level(2)
        player.quit_game()
        board = run.wait(lambda b: b.row(21) == PLAY_AGAIN, "the play-again question")
        self.assertEqual(end_lines(board), (
            "       Final score:  0",
            f"       Sorry, you missed the high score by {total} points.", PLAY_AGAIN))
        self.assertEqual(run.file_bytes(), score_line(total))

        run.keys("n")
        board = run.wait(lambda b: b.row(21) == FAREWELL, "the farewell")
        self.assertEndedNormally(run)
        self.assertEqual(run.board().cursor, (1, 22, True))
        self.assertEqual(run.board().rows[:20], board.rows[:20])


class RoundEndTest(GameTest):
    def test_a_wrong_guess_on_the_last_try_ends_the_round(self):
        run = self.start()
        player = Player(run)
        player.title_to_board()
        # Guessing 1 again and again is wrong but for a number of 1.
        for round_no in range(1, 10):
            board = player.enter_level(1)
            for try_no in range(1, 7):
                board = player.guess(1, board)
                if board.message == "Right on ===":
                    break
            else:
                break
        else:
            self.fail("every number was 1")
        self.assertEqual(board.cursor, LEVEL_PROMPT)
        self.assertEqual(cells(board.rows, 8, 8, 24), "Sorry, too many guesses!")
        self.assertEqual((board.game_no, board.try_no, board.last_guess, board.level),
                         (str(round_no + 1), "1", "1", "1"))
        # The next round's messages are shorter; "sses!" stays over the side bar.
        board = player.guess(100, player.enter_level(2))
        self.assertIn(board.message, ("Too High >>>", "Right on ==="))
        self.assertEqual(cells(board.rows, 8, 8, 24), board.message.ljust(19) + "sses!")
        if board.cursor == LEVEL_PROMPT:  # the number was 100
            player.enter_level(1)
        player.quit_game()
        board = run.wait(lambda b: b.row(21) == PLAY_AGAIN, "the play-again question")
        self.assertEqual(cells(board.rows, 8, 27, 5), "sses!")
        # The next game's board is whole again. (A number that happened to be 1
        # or 100 scored, and so set the high score.)
        score = int(board.row(17).split(":")[1])
        run.keys("y")
        self.assertScreen(player.at_level_prompt("1"), first_level_prompt(score))
        self.quitAndLeave(run, player)

    def test_q_at_the_level_prompt_only_beeps(self):
        run = self.start()
        player = Player(run)
        player.title_to_board()
        run.keys("1", "2", "Q")
        board = run.wait(lambda b: b.cursor == LEVEL_PROMPT and b.row(17).endswith("12"),
                         "the level asked again")
        self.assertEqual(board.row(17), "       Enter level: 12")
        self.assertEqual(board.row(18), "       Choose from 1 to 10")
        e2e.wait_until(lambda: run.bells() == 1, e2e.PATIENCE, "one beep")
        run.keys("q")
        e2e.wait_until(lambda: run.bells() == 2, e2e.PATIENCE, "a second beep")
        # A new entry writes over the old digits: "3" shows as "32" and counts as 3.
        run.keys("3")
        board = run.wait(lambda b: b.cursor == (22, 17, True), "the digit 3")
        self.assertEqual(board.row(17), "       Enter level: 32")
        run.keys("Enter")
        board = run.wait(lambda b: b.cursor == GUESS_PROMPT, "the guess prompt")
        self.assertEqual((board.row(17), board.row(18)), ("", ""))
        self.assertEqual((board.level, board.range, board.max_try), ("3", "150", "7"))
        self.assertEqual(run.bells(), 2)
        player.quit_game()
        run.keys("n")
        self.assertEndedNormally(run)

    def test_q_during_a_guess_ends_the_game_at_once(self):
        # On the first guess of the first game, with digits typed or without.
        for keys in (["q"], ["Q"], ["4", "2", "q"]):
            with self.subTest(keys=keys):
                run = self.start()
                player = Player(run)
                player.title_to_board()
                player.enter_level(1)
                run.keys(*keys)
                board = run.wait(lambda b: b.row(21) == PLAY_AGAIN, "the play-again question")
                self.assertEqual(end_lines(board), (
                    "       Final score:  0",
                    "       Sorry, you missed the high score by 0 points.", PLAY_AGAIN))
                # The guess -1 shows as 1; nothing else of the round is scored.
                self.assertEqual((board.last_guess, board.try_no, board.score, board.message),
                                 ("1", "1", "0", ""))
                self.assertEqual(board.row(13), "       Enter your guess:")
                self.assertEqual(run.bells(), 0)
                run.keys("N")
                self.assertEndedNormally(run)
                self.assertEqual(run.file_bytes(), score_line(0))

    def test_a_game_left_with_q_is_scored_as_far_as_it_went(self):
        run = self.start()
        player = Player(run)
        player.title_to_board()
        _, points, _ = player.win_round(level=10)
        board = player.guess(2, player.enter_level(4))
        if board.cursor == LEVEL_PROMPT:  # the number was 2
            points += 8 * 4
            board = player.enter_level(4)
        before = board
        player.quit_game()
        board = run.wait(lambda b: b.row(21) == PLAY_AGAIN, "the play-again question")
        self.assertEqual(end_lines(board), (f"       Final score:  {points}",
                                            f"       You set a new high score of {points}",
                                            PLAY_AGAIN))
        self.assertEqual((board.try_no, board.score, board.message, board.last_guess),
                         (before.try_no, str(points), before.message, "1"))
        self.assertEqual(board.hi_score, "0")
        self.assertEqual(run.file_bytes(), score_line(points))
        run.keys("n")
        self.assertEndedNormally(run)


class PromptKeysTest(GameTest):
    def test_keys_without_a_character_are_passed_over(self):
        run = self.start()
        player = Player(run)
        player.title_to_board()

        # The level prompt: nothing is entered and nothing sounds.
        run.keys(*IGNORED_KEYS, "4")
        board = run.wait(lambda b: b.cursor == (22, 17, True), "the digit 4")
        self.assertEqual(board.row(17), "       Enter level: 4")
        self.assertEqual(run.bells(), 0)
        run.keys("Enter")
        board = run.wait(lambda b: b.cursor == GUESS_PROMPT and b.level == "4", "level 4")

        # The guess prompt: PgDn, whose scan code is that of Q, does not end the game.
        run.keys(*IGNORED_KEYS, "7")
        board = run.wait(lambda b: b.cursor == (27, 13, True), "the digit 7")
        self.assertEqual(board.row(13), "       Enter your guess: 7")
        self.assertEqual(run.bells(), 0)
        # Backspace takes the digit back; Enter on nothing, 0 or too much beeps.
        run.keys("BSpace")
        board = run.wait(lambda b: b.cursor == GUESS_PROMPT, "the digit taken back")
        self.assertEqual(board.row(13), "       Enter your guess:")
        for beeps, keys, shown in ((1, ["Enter"], ""), (2, ["0", "Enter"], "0"),
                                   (3, ["BSpace", "2", "0", "1", "9", "Enter"], "201")):
            run.keys(*keys)
            e2e.wait_until(lambda: run.bells() == beeps, e2e.PATIENCE, f"beep {beeps}")
            board = run.board()
            self.assertEqual(board.row(13), f"       Enter your guess: {shown}".rstrip())
            self.assertEqual(board.cursor, (26 + len(shown), 13, True))
        self.assertEqual(board.try_no, "1")

        # The play-again question: the screen stays as it is.
        player.quit_game()
        before = run.wait(lambda b: b.row(21) == PLAY_AGAIN, "the play-again question")
        run.keys(*IGNORED_KEYS, "x", "1", "r")
        self.assertEqual(run.board().rows, before.rows)
        # Had any of them answered, "y" would not start a new game.
        run.keys("y")
        self.assertScreen(player.at_level_prompt("1"), first_level_prompt(0))
        self.assertEqual(run.bells(), 3)
        self.quitAndLeave(run, player)

    def test_strings_a_terminal_sends_type_nothing(self):
        # Replies meant for another program, arriving at a guess: a colour (OSC,
        # ended by BEL or by ST), a setting (DCS, with a "q" in it), and APC,
        # PM and SOS strings of digits.
        strings = (b"\x1b]11;rgb:1e1e/1e1e/1e1e\x07", b"\x1b]10;rgb:ffff/ffff/ffff\x1b\\",
                   b"\x1bP1$r0;1q\x1b\\", b"\x1b_Gi=31;OK\x1b\\", b"\x1b^110\x1b\\",
                   b"\x1bX110\x1b\\")
        run = self.start()
        player = Player(run)
        player.title_to_board()
        player.enter_level(5)
        for string in strings:
            with self.subTest(string=string):
                run.session.tmux("send-keys", "-t", "test", "-H", *(f"{b:02x}" for b in string))
                run.keys("7")
                board = run.wait(lambda b: b.cursor == (27, 13, True), "the digit 7")
                self.assertEqual(board.row(13), "       Enter your guess: 7")
                self.assertEqual(board.try_no, "1")
                run.keys("BSpace")
                run.wait(lambda b: b.cursor == GUESS_PROMPT, "the digit taken back")
        self.assertEqual(run.bells(), 0)
        player.quit_game()
        run.keys("n")
        self.assertEndedNormally(run)


class BoardTest(GameTest):
    def test_the_board_in_a_unicode_and_in_a_plain_terminal(self):
        for locale in ("C.UTF-8", "C"):
            with self.subTest(locale=locale):
                run = self.start(locale=locale, hiscore=score_line(1234))
                player = Player(run)
                self.assertScreen(player.title_to_board(), first_level_prompt(1234))
                board = player.enter_level(7)
                self.assertEqual((board.level, board.range, board.max_try, board.try_no),
                                 ("7", "350", "9", "1"))
                self.assertEqual((board.row(17), board.row(18)), ("", ""))
                player.quit_game()
                run.keys("n")
                self.assertEndedNormally(run)


if __name__ == "__main__":
    e2e.main()
