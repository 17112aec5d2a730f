#!/usr/bin/env python3
"""The real binary's arguments: --version and --help print and exit 0, anything
else is a usage error with status 2; none of them touches the terminal or
makes the high-score file.

Usage: command_line_test.py PATH-TO-tavrin [unittest arguments]
"""

import os
import pty
import select
import shutil
import subprocess
import tempfile
import termios
import unittest
from pathlib import Path

import e2e_support as e2e
from e2e_support import FILE_NAME


class CommandLineTest(unittest.TestCase):
    def run_tavrin(self, *arguments):
        """Runs the binary with its keyboard on a fresh pseudo-terminal; gives the
        result, and checks that the terminal and the directory were left alone."""
        directory = Path(tempfile.mkdtemp(prefix="tavrin-e2e-"))
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        try:
            before = termios.tcgetattr(slave)
            result = subprocess.run([e2e.TAVRIN, *arguments], stdin=slave, capture_output=True,
                                    cwd=directory, timeout=e2e.PATIENCE)
            self.assertEqual(termios.tcgetattr(slave), before, "terminal settings changed")
            self.assertEqual(select.select([master], [], [], 0)[0], [], "wrote to the terminal")
        finally:
            os.close(slave)
        self.assertFalse((directory / FILE_NAME).exists(), "made the high-score file")
        return result

    def test_version_is_one_line(self):
        result = self.run_tavrin("--version")
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, b"tavrin 2.20\n", b""))

    def test_help_tells_what_it_is_and_where_to_read_on(self):
        result = self.run_tavrin("--help")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        text = result.stdout.decode()
        self.assertLessEqual(len(text.splitlines()), 10)
        for part in ("number-guessing game", "Enter", "HISCORE.DAT", "man tavrin", "--no-reset",
                     "--require-terminal", "--log-scores"):
            self.assertIn(part, text)

    def test_other_arguments_are_a_usage_error(self):
        for arguments in (["-x"], ["--help", "--version"], ["HISCORE.DAT"],
                          ["--no-reset", "--help"], ["--log-scores", "--log-scores"]):
            with self.subTest(arguments=arguments):
                result = self.run_tavrin(*arguments)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(result.stderr.count(b"\n"), 1)
                self.assertIn(b"usage: tavrin [--no-reset] [--require-terminal] [--log-scores]"
                              b" | --help | --version", result.stderr)


if __name__ == "__main__":
    e2e.main(needs=())
