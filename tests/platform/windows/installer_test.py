#!/usr/bin/env python3
"""What a Windows player gets: the zip, the installer and its winget manifest.

The zip holds tavrin.exe, README.txt and LICENSE.txt, the texts with Windows
line ends. The installer is installed under wine, in a wine prefix of its own,
as a player with no administrator would (msiexec /i ... /qn): the program in
%LOCALAPPDATA%\\Programs\\Tavrin, a Start-menu entry whose working folder,
%LOCALAPPDATA%\\Tavrin, is where a game started from it writes HISCORE.DAT;
the next version replaces it and keeps the score, and uninstalling removes the
program and leaves the score. The winget manifest names the installer by its
SHA-256, its product code and the project's version.

Usage: installer_test.py --cpack-config FILE --installer MSI --next-installer MSI
                         --winget DIR --version X.Y

Skipped (exit 77) when wine, flock or msitools are missing or the installer was
not built, unless TAVRIN_REQUIRE_WINE=1 (as in CI), which makes that a failure.
"""

import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SKIPPED = 77
WINE_TIMEOUT = 180  # seconds; a fresh wine prefix takes a while on a loaded machine
SCORE = b" 77 \r\n"

ARGS = None


def crlf_only(data):
    return b"\n" in data and data.count(b"\n") == data.count(b"\r\n")


class ZipTest(unittest.TestCase):
    def test_the_zip_holds_the_exe_and_the_windows_texts(self):
        with tempfile.TemporaryDirectory(prefix="tavrin-zip-") as out:
            subprocess.run(["cpack", "--config", ARGS.cpack_config, "-B", out],
                           check=True, capture_output=True, timeout=WINE_TIMEOUT)
            (made,) = Path(out).glob("*.zip")
            self.assertEqual(made.name, f"tavrin-{ARGS.version}-windows-x64.zip")
            with zipfile.ZipFile(made) as archive:
                files = {Path(name).name: archive.read(name) for name in archive.namelist()
                         if not name.endswith("/")}
        self.assertEqual(sorted(files), ["LICENSE.txt", "README.txt", "tavrin.exe"])
        self.assertEqual(files["tavrin.exe"][:2], b"MZ")
        for name in ("README.txt", "LICENSE.txt"):
            self.assertTrue(crlf_only(files[name]), f"{name} has a line end other than CRLF")
        readme = files["README.txt"].decode("ascii")
        self.assertIn(f"Tavrin {ARGS.version}", readme)
        for told in ("Extract", "tavrin.exe", "HISCORE.DAT",
                     f"tavrin-{ARGS.version}-windows-x64.msi", "%LOCALAPPDATA%\\Tavrin"):
            self.assertIn(told, readme)
        self.assertIn(b"MIT License", files["LICENSE.txt"])


def shell_link(data):
    """The target and the working folder of a Windows shortcut (.lnk)."""
    header_size, = struct.unpack_from("<I", data)
    flags, = struct.unpack_from("<I", data, 20)
    has_id_list, has_link_info, has_name, has_relative, has_working = (
        bool(flags & bit) for bit in (1, 2, 4, 8, 16))
    unicode = bool(flags & 0x80)
    at = header_size
    if has_id_list:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if has_link_info:
        size, _, info_flags, _, base_offset = struct.unpack_from("<IIIII", data, at)
        if info_flags & 1:
            end = data.index(b"\0", at + base_offset)
            target = data[at + base_offset:end].decode("latin-1")
        at += size

    def string():
        nonlocal at
        count, = struct.unpack_from("<H", data, at)
        at += 2
        width = 2 if unicode else 1
        text = data[at:at + count * width].decode("utf-16-le" if unicode else "latin-1")
        text = text.split("\0")[0]
        at += count * width
        return text
    working = None
    for present, kind in ((has_name, "name"), (has_relative, "relative"),
                          (has_working, "working")):
        if present:
            text = string()
            if kind == "working":
                working = text
    return target, working


class InstallerTest(unittest.TestCase):
    def setUp(self):
        self.prefix = Path(tempfile.mkdtemp(prefix="tavrin-installer-"))
        self.addCleanup(shutil.rmtree, self.prefix, ignore_errors=True)
        # The prefix's wine server, started here, ends with the test.
        self.addCleanup(subprocess.run, ["wineserver", "-k"],
                        env={**os.environ, "WINEPREFIX": str(self.prefix)},
                        capture_output=True)

    def wine(self, *arguments, cwd=None):
        # No menu entries on the Linux desktop for the shortcut.
        env = {**os.environ, "WINEDLLOVERRIDES": "mscoree,mshtml,winemenubuilder.exe="}
        return subprocess.run(["sh", str(HERE / "run_under_wine.sh"), str(self.prefix),
                               *arguments], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=WINE_TIMEOUT)

    def unix_path(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        self.assertEqual(drive.upper(), "C", windows_path)
        return self.prefix / "drive_c" / rest.strip("\\").replace("\\", "/")

    def local_app_data(self):
        (user,) = [d for d in (self.prefix / "drive_c" / "users").iterdir()
                   if d.name != "Public"]
        return user, user / "AppData" / "Local"

    def msiexec(self, *arguments):
        finished = self.wine("msiexec", *arguments, "/qn")
        self.assertEqual(finished.returncode, 0,
                         f"msiexec {' '.join(arguments)}: {finished.stdout + finished.stderr!r}")

    def test_install_play_upgrade_and_uninstall_keep_the_score(self):
        self.msiexec("/i", ARGS.installer)
        user, local = self.local_app_data()
        program = local / "Programs" / "Tavrin"
        self.assertEqual(sorted(path.name for path in program.iterdir()),
                         ["LICENSE.txt", "README.txt", "tavrin.exe"])
        (shortcut,) = user.glob("AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tavrin.lnk")
        target, working = shell_link(shortcut.read_bytes())
        self.assertEqual(self.unix_path(target), program / "tavrin.exe")
        score_folder = self.unix_path(working)
        self.assertEqual(score_folder, local / "Tavrin")
        self.assertTrue(score_folder.is_dir())

        # A game started as the shortcut starts it keeps its score there.
        played = self.wine(str(program / "tavrin.exe"), cwd=score_folder)
        self.assertEqual(played.returncode, 0, played.stderr)
        score = score_folder / "HISCORE.DAT"
        self.assertEqual(score.read_bytes(), b" 0 \r\n")
        score.write_bytes(SCORE)

        # The next version replaces this one: after uninstalling it, nothing
        # of either is left but the score.
        self.msiexec("/i", ARGS.next_installer)
        self.assertTrue((program / "tavrin.exe").is_file())
        self.assertEqual(score.read_bytes(), SCORE)
        self.msiexec("/x", ARGS.next_installer)
        self.assertFalse((program / "tavrin.exe").exists())
        self.assertFalse(shortcut.exists())
        self.assertEqual(score.read_bytes(), SCORE)


def manifest(path):
    """The top-level fields of a winget manifest, and those of its first installer."""
    fields, installer = {}, {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("#") or not line.strip():
            continue
        match = re.match(r"^(- |  )?(\w+): ?(.*)$", line)
        if not match:
            continue
        indent, key, value = match.groups()
        value = value.strip("'")
        if key in ("Architecture", "InstallerUrl", "InstallerSha256") and indent:
            installer[key] = value
        elif not indent:
            fields[key] = value
    return fields, installer


class WingetTest(unittest.TestCase):
    def test_the_manifest_names_the_installer_as_built(self):
        folder = Path(ARGS.winget)
        identifier = "Tavrin.Tavrin"
        parts = {kind: manifest(folder / f"{identifier}{suffix}.yaml") for kind, suffix in
                 (("version", ""), ("installer", ".installer"),
                  ("defaultLocale", ".locale.en-US"))}
        schemas = {fields["ManifestVersion"] for fields, _ in parts.values()}
        self.assertEqual(len(schemas), 1)
        for kind, (fields, _) in parts.items():
            self.assertEqual(fields["ManifestType"], kind)
            self.assertEqual(fields["PackageIdentifier"], identifier)
            self.assertEqual(fields["PackageVersion"], ARGS.version)
        fields, installer = parts["installer"]
        msi = Path(ARGS.installer)
        self.assertEqual(installer["InstallerSha256"],
                         hashlib.sha256(msi.read_bytes()).hexdigest().upper())
        self.assertEqual(installer["Architecture"], "x64")
        self.assertTrue(installer["InstallerUrl"].endswith("/" + msi.name))
        self.assertEqual(fields["Scope"], "user")
        properties = subprocess.run(["msiinfo", "export", str(msi), "Property"], check=True,
                                    capture_output=True, text=True).stdout
        codes = dict(re.findall(r"^(ProductCode|UpgradeCode)\t(\S+)", properties, re.M))
        self.assertEqual(fields["ProductCode"], codes["ProductCode"])
        self.assertEqual(parts["defaultLocale"][0]["Publisher"], "The Tavrin developers")
        self.assertEqual(parts["version"][0]["DefaultLocale"], "en-US")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("--cpack-config", "--installer", "--next-installer", "--winget",
                 "--version"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    missing = [tool for tool in ("wine", "wineserver", "flock", "msiinfo", "cpack")
               if shutil.which(tool) is None]
    if not Path(ARGS.installer).is_file():
        missing.append("the installer (wixl and msitools at configure time)")
    if missing:
        required = os.environ.get("TAVRIN_REQUIRE_WINE") == "1"
        print(("failed: " if required else "skipped: ") + ", ".join(missing) + " missing")
        return 1 if required else SKIPPED
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
