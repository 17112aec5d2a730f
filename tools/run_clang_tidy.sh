#!/usr/bin/env bash
# clang-tidy over src/ with the checks of .clang-tidy, each source file with
# the compile database of the build that compiles it: the test preset's for
# the floors and the POSIX platform, the windows preset's (mingw-w64's C++
# library for clang) and the web preset's (Emscripten's sysroot, whose clang is
# LLVM 14 too). Every warning fails. Run the workflows first:
#
#   cmake --workflow --preset test        # build/test
#   cmake --workflow --preset windows     # build/windows, when mingw-w64 is there
#   cmake --workflow --preset web         # build/web, when Emscripten is there
#   tools/run_clang_tidy.sh [JOBS]
#
# A platform whose build directory is missing is reported and left out.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-8}
root=$PWD
tidy() {
  local build=$1 files=$2
  shift 2
  echo "clang-tidy: $files with $build/compile_commands.json"
  run-clang-tidy-14 -p "$build" -quiet -j "$jobs" "$@" "$root/src/($files)/" >"$build/clang-tidy.log" 2>&1 ||
    { sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -v '^clang-tidy-14 \|warnings generated\|^Suppressed\|^Use -header-filter'; return 1; }
}

[[ -f build/test/compile_commands.json ]] || { echo "clang-tidy: run cmake --workflow --preset test first"; exit 1; }
status=0
tidy build/test 'console|state|store|screens|game|platform/posix' || status=1

if [[ -f build/windows/compile_commands.json ]]; then
  # The mingw-w64 compiler's own C++ headers, which clang does not look for.
  args=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++
        -extra-arg=-Wno-unknown-warning-option)
  while read -r dir; do
    [[ $dir == */include/c++* ]] && args+=("-extra-arg=-isystem$dir")
  done < <(x86_64-w64-mingw32-g++-posix -std=c++20 -E -x c++ -v - </dev/null 2>&1 |
           sed -n '/^#include <...> search starts here:/,/^End of search list/p')
  tidy build/windows 'platform/windows' "${args[@]}" || status=1
else
  echo "clang-tidy: no build/windows, src/platform/windows left out"
fi

if [[ -f build/web/compile_commands.json ]]; then
  sysroot=/usr/share/emscripten/cache/sysroot
  tidy build/web 'platform/web' -extra-arg=--target=wasm32-unknown-emscripten \
    "-extra-arg=--sysroot=$sysroot" "-extra-arg=-isystem$sysroot/include/c++/v1" \
    "-extra-arg=-isystem$sysroot/include/compat" || status=1
else
  echo "clang-tidy: no build/web, src/platform/web left out"
fi
((status == 0)) && echo "clang-tidy: no warnings"
exit "$status"
