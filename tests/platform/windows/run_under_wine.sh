#!/bin/sh
# Runs a Windows program under wine, headless, in the wine prefix PREFIX.
# Usage: run_under_wine.sh PREFIX PROGRAM.exe [ARGUMENTS]
# Exits 77 (a skipped test, to ctest) when wine is not installed.
set -eu
prefix=$1
shift
if ! command -v wine > /dev/null; then
  echo "skipped: wine is not installed (Debian package wine64)"
  exit 77
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No offer to install Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
# A new prefix is set up once, by whichever test comes first.
flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wine wineboot --init > /dev/null 2>&1'
exec wine "$@"
