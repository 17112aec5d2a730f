#!/usr/bin/env python3
"""HISCORE.DAT as the real game finds it: what it reads from it, when it makes
it anew, and how it stops when a file that must be written cannot be.

Usage: score_file_test.py PATH-TO-tavrin [unittest arguments]
"""

import os
import shutil
from pathlib import Path

import e2e_support as e2e
from e2e_support import FILE_NAME, PLAY_AGAIN, GameTest, Player, score_line

HIT_ANY_KEY = "Hit any key to return to system"
RUN_AS_NOBODY = "setpriv --reuid=nobody --regid=nogroup --clear-groups"


class FileContentsTest(GameTest):
    def test_contents_at_start(self):
        # (file before, high score on the board, file after one game of score 0)
        cases = [
            (None, "0", score_line(0)),
            (b" 0 \r\n", "0", b" 0 \r\n"),
            (b" 1234 \r\n", "1234", b" 1234 \r\n"),
            (b"1100", "1100", b"1100"),
            (b"   250   ", "250", b"   250   "),
            (b"77,3", "77", b"77,3"),
            (b"12 34", "12", b"12 34"),
            (b"abc", "0", b"abc"),                      # not a number: kept
            (b"\r\n 42 \r\n", "0", b"\r\n 42 \r\n"),    # an empty first line: kept
            (b"", "0", score_line(0)),                  # nothing to read: made anew
            (b"    ", "0", score_line(0)),
            (b" " * 40000, "0", score_line(0)),         # however many blanks
            (b"\0" * 40000 + b"64", "64", b"\0" * 40000 + b"64"),  # NULs are left out
            (b"\x1a 42 \r\n", "0", score_line(0)),      # Ctrl+Z ends the file
            (b"-5", "5", score_line(0)),                # the sign falls off; 0 beats -5
        ]
        for before, shown, after in cases:
            with self.subTest(file=before):
                run = self.start(hiscore=before)
                player = Player(run)
                board = player.title_to_board()
                self.assertEqual(board.hi_score, shown)
                player.enter_level(1)
                player.quit_game()
                board = run.wait(lambda b: b.row(21) == PLAY_AGAIN, "the play-again question")
                self.assertEqual(board.row(19).startswith("       Sorry, you missed"),
                                 before != b"-5")
                run.keys("n")
                self.assertEndedNormally(run)
                self.assertEqual(run.file_bytes(), after)
                self.assertEqual(e2e.left_in(run.play), [FILE_NAME])


class FileFailureTest(GameTest):
    def expect_stop(self, run, row, message):
        """The report of a failure: the message on `row`, the prompt two rows
        below; one key then ends the game normally."""
        board = run.wait(lambda b: b.row(row + 2) == HIT_ANY_KEY, "the failure report")
        self.assertTrue(board.row(row).startswith(message), board.row(row))
        self.assertEqual(board.row(row + 1), "")
        pid = run.pid()
        # Keys typed before the prompt is shown do not end the wait: the game
        # comes to wait for a key of its own.
        e2e.wait_until(lambda: e2e.waits_for_key_forever(pid) is not False,
                       e2e.PATIENCE, "the wait for a key")
        run.keys("x")
        self.assertEndedNormally(run)
        return board

    def test_a_directory_of_that_name_stops_the_game_before_the_title(self):
        run = self.start(prepare=Path.mkdir, hold=True)
        run.keys("n", "y", "Enter")  # typed before the game starts
        run.session.display("#{pane_id}")
        run.release()
        board = self.expect_stop(run, 2, "Path/File access error")
        self.assertFalse(board.shows("instructions"), "the title was shown")
        self.assertTrue(run.file.is_dir())
        self.assertEqual(os.listdir(run.file), [])
        self.assertEqual(sorted(os.listdir(run.play)), [FILE_NAME])

    def test_a_link_to_the_terminal_stops_the_game_before_the_title(self):
        # Read, it would take the player's keys; written, it would put " 0 "
        # on the screen.
        run = self.start(prepare=lambda file: file.symlink_to("/dev/tty"))
        board = self.expect_stop(run, 2, "Device unavailable")
        self.assertEqual(board.rows[:4], ["", "Device unavailable", "", HIT_ANY_KEY])
        self.assertFalse(board.shows("instructions"), "the title was shown")
        self.assertEqual(os.readlink(run.file), "/dev/tty")
        self.assertEqual(sorted(os.listdir(run.play)), [FILE_NAME])

    def win_a_round_then_quit(self, run, hi_score_shown="0"):
        player = Player(run)
        board = player.title_to_board()
        self.assertEqual(board.hi_score, hi_score_shown)
        _, points, _ = player.win_round(level=10)
        player.enter_level(1)
        return player, points

    def expect_failed_save(self, run, player, points, message, hi_score_shown="0"):
        player.quit_game()
        board = self.expect_stop(run, 21, message)
        self.assertEqual(board.row(17), f"       Final score:  {points}")
        self.assertEqual(board.row(19), f"       You set a new high score of {points}")
        self.assertEqual(board.row(20), "")
        self.assertEqual(board.hi_score, hi_score_shown)
        self.assertFalse(board.shows("Want to play again"))

    def test_a_save_to_a_full_device_stops_the_game(self):
        run = self.start(prepare=lambda file: file.symlink_to("/dev/full"))
        player, points = self.win_a_round_then_quit(run)
        self.expect_failed_save(run, player, points, "Disk full")
        self.assertEqual(os.readlink(run.file), "/dev/full")
        self.assertEqual(sorted(os.listdir(run.play)), [FILE_NAME])

    def test_a_file_size_limit_stops_the_game_with_disk_full(self):
        # Written over the limit, the file gives EFBIG rather than ending the
        # game by SIGXFSZ. The file that opening made stays; nothing beside it but
        # the lock file.
        limit = "sh -c 'ulimit -f 0; exec \"$@\"' sh"
        with self.subTest(moment="start"):
            run = self.start(prefix=limit)
            self.expect_stop(run, 2, "Disk full")
            self.assertEqual(run.file_bytes(), b"")
            self.assertEqual(e2e.left_in(run.play), [FILE_NAME])
        with self.subTest(moment="save"):
            run = self.start(hiscore=score_line(0), prefix=limit)
            player, points = self.win_a_round_then_quit(run)
            self.expect_failed_save(run, player, points, "Disk full")
            self.assertEqual(run.file_bytes(), score_line(0))
            self.assertEqual(e2e.left_in(run.play), [FILE_NAME])

    def test_a_save_into_a_removed_working_directory_stops_the_game(self):
        run = self.start()
        player, points = self.win_a_round_then_quit(run)
        self.assertEqual(run.file_bytes(), score_line(0))
        shutil.rmtree(run.play)
        self.expect_failed_save(run, player, points, "Path not found")
        self.assertFalse(run.play.exists())

    # A read-only file is read-only to root only through a file system mounted
    # so; as root the game runs as nobody, who may still write the directory.
    def start_on_read_only_file(self, value):
        return self.start(hiscore=score_line(value), prepare=lambda file: file.chmod(0o444),
                          play_mode=0o777, prefix=RUN_AS_NOBODY if os.geteuid() == 0 else "")

    def assertRunsUnprivileged(self, run):
        status = Path(f"/proc/{run.pid()}/status").read_text()
        uid = next(line.split()[1] for line in status.splitlines() if line.startswith("Uid:"))
        self.assertNotEqual(uid, "0")

    def test_read_only_file_is_read_and_a_reset_is_passed_over(self):
        run = self.start_on_read_only_file(500)
        run.wait_text("Do you want instructions? <r/y/N>")
        self.assertRunsUnprivileged(run)
        run.keys("r")
        run.wait_text("Are you sure you want to reset high-score? <y/N>")
        run.keys("y")
        # Passed over as a reset that worked: the prompt goes, the question waits.
        run.wait(lambda b: not b.row(12), "the reset prompt cleared")
        run.keys("n")
        player = Player(run)
        self.assertEqual(player.at_level_prompt("1").hi_score, "500")
        player.enter_level(1)
        player.quit_game()
        board = run.wait(lambda b: b.row(21) == PLAY_AGAIN, "the play-again question")
        self.assertEqual(board.row(19), "       Sorry, you missed the high score by 500 points.")
        self.assertEqual(run.bells(), 0)
        run.keys("n")
        self.assertEndedNormally(run)
        self.assertEqual(run.file_bytes(), score_line(500))
        self.assertEqual(sorted(os.listdir(run.play)), [FILE_NAME])

    def test_a_new_high_score_over_a_read_only_file_stops_the_game(self):
        # Halving scores some 400 points a game, so the score to beat is low.
        run = self.start_on_read_only_file(5)
        player, points = self.win_a_round_then_quit(run, hi_score_shown="5")
        self.assertRunsUnprivileged(run)
        self.expect_failed_save(run, player, points, "Path/File access error",
                                hi_score_shown="5")
        self.assertEqual(run.file_bytes(), score_line(5))
        self.assertEqual(sorted(os.listdir(run.play)), [FILE_NAME])


class SharedFileTest(GameTest):
    """Two games, or a game and the operator, on one HISCORE.DAT."""

    def test_the_end_of_a_game_tells_what_the_file_holds_by_then(self):
        # (what changes the file while the game is played, row 19 at its end,
        # the high score on the next board)
        cases = [
            ("another game's reset", None,
             "       Sorry, you missed the high score by 0 points.", "0"),
            ("a line written from outside", score_line(900),
             "       Sorry, you missed the high score by 900 points.", "900"),
        ]
        for what, written, told, next_hi_score in cases:
            with self.subTest(what):
                run = self.start(hiscore=score_line(500))
                player = Player(run)
                self.assertEqual(player.title_to_board().hi_score, "500")
                player.enter_level(1)
                if written is None:
                    other = self.start(share=run)
                    other.wait_text("Do you want instructions? <r/y/N>", "the other title")
                    other.keys("r")
                    other.wait_text("Are you sure you want to reset high-score? <y/N>")
                    other.keys("y")
                    other.wait(lambda b: not b.row(12), "the reset prompt cleared")
                    self.assertEqual(run.file_bytes(), score_line(0))
                    other.keys("n")
                    self.quitAndLeave(other, Player(other))
                else:
                    run.file.write_bytes(written)
                player.quit_game()
                board = run.wait(lambda b: b.row(21) == PLAY_AGAIN, "the play-again question")
                self.assertEqual(board.row(19), told)
                run.keys("y")
                self.assertEqual(player.at_level_prompt("1").hi_score, next_hi_score)
                self.quitAndLeave(run, player)


if __name__ == "__main__":
    e2e.main()
