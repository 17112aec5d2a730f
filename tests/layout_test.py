"""The include graph of src/: the real tree is clean, and a planted violation of each kind is
found."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CHECK = ROOT / "tools" / "check_layout.py"


def check(src):
    return subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)


class LayoutTest(unittest.TestCase):
    def test_the_source_tree_keeps_its_floors(self):
        result = check(ROOT / "src")
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_each_kind_of_violation_is_found(self):
        planted = {
            "console/a.cpp": '#include <unistd.h>\n',
            "store/b.hpp": '#include "game/main_program.hpp"\n',
            "screens/c.cpp": '#ifdef _WIN32\n#endif\n',
            "platform/web/d.cpp": '#include "platform/posix/posix_terminal.hpp"\n',
            "state/g.hpp": '#include "tavrin/other.hpp"\n',
        }
        allowed = {
            "game/e.cpp": '#include "screens/board.hpp"\n#include <cstdio>\n',
            "platform/posix/f.cpp": '#include <termios.h>\n#include "game/program.hpp"\n',
            "console/h.cpp": '#include "tavrin/version.hpp"\n',
        }
        with tempfile.TemporaryDirectory() as src:
            for name, text in {**planted, **allowed}.items():
                path = Path(src) / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            result = check(src)
        self.assertEqual(result.returncode, 1)
        for name in planted:
            self.assertIn(name, result.stdout)
        for name in allowed:
            self.assertNotIn(name, result.stdout)


if __name__ == "__main__":
    unittest.main()
