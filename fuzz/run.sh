#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for a while on a scratch
# copy of its seed corpus, so that the committed corpus never grows. Fails when
# any target finds a crash, a broken invariant, a time-out or a leak; the input
# that did it is kept under the build directory.
#
#   fuzz/run.sh [seconds-per-target]      (default 30)
#
# TAVRIN_FUZZ_BUILD sets the build directory (default: build/fuzz in this tree, so
# that a build made from another checkout is never picked up).
set -euo pipefail

seconds="${1:-30}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVRIN_FUZZ_BUILD:-$root/build/fuzz}"
targets=(key_decoder parse_number score_reader screen)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRIN_FUZZ=ON -DTAVRIN_TESTS=OFF -DTAVRIN_WERROR=ON >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzz}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

failed=()
for target in "${targets[@]}"; do
  cp -r "$root/fuzz/corpus/$target" "$scratch/$target"
  echo "== $target: $seconds s"
  if ! "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$scratch/$target" \
      >"$scratch/$target.log" 2>&1; then
    tail -n 40 "$scratch/$target.log"
    failed+=("$target")
  else
    grep -E '^(Done|stat::number_of_executed_units)' "$scratch/$target.log" || true
  fi
done

if ((${#failed[@]} > 0)); then
  echo "fuzzing failed: ${failed[*]}; inputs in $artifacts" >&2
  echo "reproduce with: $build/fuzz/<target>_fuzz <input>" >&2
  exit 1
fi
