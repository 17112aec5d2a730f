#!/bin/sh
# Runs a Windows program under wine, headless, in the wine prefix PREFIX.
# Usage: run_under_wine.sh PREFIX PROGRAM.exe [ARGUMENTS]
# Exits 77 (a skipped test, to ctest) when wine or flock is not installed,
# unless TAVRIN_REQUIRE_WINE=1 (as in CI), which makes that a failure.
set -eu
prefix=$1
shift
for tool in wine flock; do
  if ! command -v "$tool" > /dev/null; then
    if [ "${TAVRIN_REQUIRE_WINE:-}" = 1 ]; then
      echo "failed: $tool is not installed"
      exit 1
    fi
    echo "skipped: $tool is not installed (Debian packages wine64, util-linux)"
    exit 77
  fi
done
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No offer to install Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
# A new prefix is set up once, by whichever test comes first.
flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wine wineboot --init > /dev/null 2>&1'
exec wine "$@"
