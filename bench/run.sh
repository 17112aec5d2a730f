#!/usr/bin/env bash
# Runs the benchmarks once: the reference session on a pseudo-terminal with
# ncurses next to it, the micro-benchmarks of the pure pieces, briefly, a
# short run of idle games side by side (hosting_bench.py runs longer by hand),
# and the web page in headless chromium when the build holds it.
# Build first: cmake --preset test && cmake --build --preset test
# A missed bound shows as MISSED in the report; the exit status is not 0 only
# when a benchmark could not run.
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build/test}"

"$build/bench/session_bench"
echo
"$build/bench/pieces_bench" --benchmark_min_time=0.05
echo
python3 "$(dirname "$0")/hosting_bench.py" idle "$build/src/tavrin" 20 2
echo
if [[ -e "$build/tests/platform/web/site_build/site/index.html" ]]; then
  node "$(dirname "$0")/web_bench.js" "$build/tests/platform/web/site_build/site" \
    "$build/tests/platform/web/npm"
else
  echo "web_bench: skipped, no web page in $build (it needs Emscripten, node and npm)"
fi
