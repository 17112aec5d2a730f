#!/usr/bin/env python3
"""Checks that the floors of src/ include only what lies below them.

The pure floors (console, state, store, screens, game) include no operating
system header (any <....h>, where the C++ library has its own <c...> forms) and
test no platform macro; each includes only its own floor and those below it.
The console is itself in floors (text, keys, render, port, session), each of
which includes only the console floors it links, as do the floors above it.
A platform folder may include every floor, but no other platform's folder.
Every folder may include the headers that CMake generates into the build tree.
Prints each violation and exits 1 when there is any.
"""

import re
import sys
from pathlib import Path

FLOORS = ["console", "state", "store", "screens", "game"]
# What of the console each floor may include: as src/console/CMakeLists.txt
# and src/CMakeLists.txt link them. keys and render stand side by side on text.
CONSOLE_FLOORS = {
    "console/text": {"text"},
    "console/keys": {"text", "keys"},
    "console/render": {"text", "render"},
    "console/port": {"text", "render", "port"},
    "console/session": {"text", "keys", "render", "port", "session"},
    "state": {"text"},
    "store": {"text", "render", "port"},
    "screens": {"text", "render", "port"},
    "game": {"text", "keys", "render", "port", "session"},
}
PLATFORM_MACRO = re.compile(
    r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|WIN32|_MSC_VER|__linux__|__APPLE__|"
    r"__unix__|__FreeBSD__|__EMSCRIPTEN__|__MINGW32__|__CYGWIN__)\b")
# Generated from CMakeLists.txt into the build tree; they hold no system.
GENERATED = {"tavrin/version.hpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def violations(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h", ".cc"):
            continue
        parts = path.relative_to(src).parts
        folder = parts[0]
        for number, line in enumerate(path.read_text().splitlines(), 1):
            where = f"{path}:{number}"
            if folder in FLOORS and PLATFORM_MACRO.match(line):
                yield f"{where}: platform test outside src/platform: {line.strip()}"
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, name = match.groups()
            if bracket == "<":
                if folder in FLOORS and name.endswith(".h"):
                    yield f"{where}: system header in a pure floor: <{name}>"
                continue
            if name in GENERATED:
                continue
            target = name.split("/")[0]
            floor = "/".join(parts[:2]) if folder == "console" else folder
            if target == "console" and floor in CONSOLE_FLOORS:
                if name.count("/") < 2 or name.split("/")[1] not in CONSOLE_FLOORS[floor]:
                    yield f"{where}: {floor}/ may not include {name}"
            if folder in FLOORS:
                allowed = FLOORS[: FLOORS.index(folder) + 1]
                if target not in allowed:
                    yield f"{where}: {folder}/ may not include {name}"
            elif folder == "platform" and target == "platform":
                own = parts[1]
                if name.split("/")[1] != own:
                    yield f"{where}: platform/{own} may not include {name}"


def main():
    src = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "src"
    found = list(violations(src))
    for line in found:
        print(line)
    print(f"{len(found)} layout violations in {src}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
