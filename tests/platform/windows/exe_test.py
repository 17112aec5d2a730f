#!/usr/bin/env python3
"""tavrin.exe as Windows sees it before it runs: its version resource (the
project's version), its manifest and its icon, read from the file's resource
directory; and under wine, "/?" answered as "--help" is.

Usage: exe_test.py --wine-prefix DIR --exe tavrin.exe --version X.Y

The wine part is skipped (exit 77) when wine is missing, unless
TAVRIN_REQUIRE_WINE=1 (as in CI), which makes that a failure.
"""

import argparse
import re
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

HERE = Path(__file__).resolve().parent
SKIPPED = 77
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"

ARGS = None


def resources(image):
    """{type: {name: bytes}} of a PE32+ file's resources, the first language of each."""
    header = struct.unpack_from("<I", image, 0x3C)[0]
    if image[header:header + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", image, header + 6)
    optional = header + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x20B:
        raise ValueError("not PE32+")
    root_rva, _ = struct.unpack_from("<II", image, optional + 112 + 2 * 8)
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", image, table + 40 * i + 8)
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} in no section")

    root = offset(root_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", image, root + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", image, root + directory + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, names in entries(0):
        for name, languages in entries(names & 0x7FFFFFFF):
            _, leaf = next(entries(languages & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", image, root + leaf)
            found.setdefault(kind, {})[name] = image[offset(rva):offset(rva) + size]
    return found


def version_string(block, key):
    """The value of `key` in a version resource's StringFileInfo."""
    text = block.decode("utf-16-le", errors="replace")
    match = re.search(re.escape(key) + "\0+([^\0]*)\0", text)
    return match.group(1) if match else None


class ResourceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.found = resources(Path(ARGS.exe).read_bytes())

    def test_version_is_the_projects(self):
        block = self.found[RT_VERSION][1]
        self.assertEqual(version_string(block, "FileVersion"), ARGS.version)
        self.assertEqual(version_string(block, "ProductVersion"), ARGS.version)
        self.assertEqual(version_string(block, "ProductName"), "Tavrin")
        self.assertTrue(version_string(block, "FileDescription"))
        self.assertEqual(version_string(block, "CompanyName"), "The Tavrin developers")
        self.assertEqual(version_string(block, "LegalCopyright"),
                         "Copyright (c) 2026 the Tavrin developers")
        # VS_FIXEDFILEINFO: the same version as numbers.
        at = block.index(struct.pack("<I", 0xFEEF04BD))
        file_ms, _, product_ms, _ = struct.unpack_from("<4I", block, at + 8)
        parts = [int(part) for part in ARGS.version.split(".")]
        self.assertEqual(file_ms, parts[0] << 16 | parts[1])
        self.assertEqual(product_ms, file_ms)

    def test_manifest(self):
        root = ElementTree.fromstring(self.found[RT_MANIFEST][1])

        def texts(name):
            return [element.text for element in root.iter() if element.tag.endswith("}" + name)]
        supported = [element.get("Id") for element in root.iter()
                     if element.tag.endswith("}supportedOS")]
        self.assertIn(WINDOWS_10, supported)
        self.assertEqual(texts("activeCodePage"), ["UTF-8"])
        self.assertEqual(texts("longPathAware"), ["true"])

    def test_icon(self):
        # Every size Windows shows, from the title bar to Explorer's large
        # views: small ones as bitmaps, the largest as PNG.
        group = next(iter(self.found[RT_GROUP_ICON].values()))
        _, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual(kind, 1)
        images = {}
        for i in range(count):
            width, height, _, _, _, bits, _, name = struct.unpack_from("<BBBBHHIH", group,
                                                                       6 + 14 * i)
            self.assertEqual(bits, 32)
            self.assertEqual(width, height)
            images[width or 256] = self.found[RT_ICON][name]
        self.assertEqual(sorted(images), [16, 24, 32, 48, 256])
        for size, image in images.items():
            if size == 256:
                self.assertEqual(image[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack_from(">II", image, 16), (256, 256))
            else:
                # BITMAPINFOHEADER: the height counts the colours and the mask.
                self.assertEqual(struct.unpack_from("<Iii", image), (40, size, 2 * size))


class HelpTest(unittest.TestCase):
    def answer(self, argument):
        finished = subprocess.run(
            ["sh", str(HERE / "run_under_wine.sh"), ARGS.wine_prefix, ARGS.exe, argument],
            stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        if finished.returncode == SKIPPED:
            self.skipTest(finished.stdout.decode().strip())
        return finished

    def test_slash_question_mark_is_help(self):
        help_answer = self.answer("--help")
        slash = self.answer("/?")
        self.assertEqual(slash.returncode, 0, slash.stderr)
        self.assertIn(b"usage: tavrin", slash.stdout)
        self.assertEqual(slash.stdout, help_answer.stdout)
        self.assertEqual(slash.stderr, b"")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-prefix", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
