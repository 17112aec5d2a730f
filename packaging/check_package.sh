#!/usr/bin/env bash
# Checks the manual page and the Debian package: lints the page, builds the
# release build and its .deb, unpacks the package into a scratch root, checks
# its files, control fields and maintainer scripts, runs lintian on it when
# lintian is installed (any error or warning fails the check), verifies the
# hosting service's unit with systemd-analyze when systemd is installed, and
# runs the game from there without a terminal.
#
#   packaging/check_package.sh [BUILD_DIR]
#
# BUILD_DIR (for instance build/default, the release preset's) is configured
# with the release preset, built and kept. Without it the build goes into a
# temporary directory. Every other file the check makes is removed at the end.
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
page=$src/packaging/tavrin.6
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check_package: $*" >&2
  exit 1
}
# Runs a command quietly; shows its output only when it fails.
quiet() {
  "$@" >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "failed: $*"; }
}

for tool in groff dpkg-deb dpkg-shlibdeps readelf setsid timeout; do
  command -v "$tool" >/dev/null || fail "$tool not found (Debian: apt-get install groff-base dpkg-dev binutils)"
done

# The manual page: not one warning.
lint=$(groff -ww -man -z "$page" 2>&1) || fail "groff failed on tavrin.6: $lint"
[[ -z $lint ]] || fail "groff warns on tavrin.6:"$'\n'"$lint"
if command -v mandoc >/dev/null; then
  lint=$(mandoc -T lint "$page" 2>&1) || true
  [[ -z $lint ]] || fail "mandoc warns on tavrin.6:"$'\n'"$lint"
fi

# The release build, its installation and its package.
build=${1:-$scratch/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
quiet cmake -S "$src" --preset default -B "$build"
quiet cmake --build "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build/CMakeCache.txt"

inst=$scratch/inst
quiet cmake --install "$build" --prefix "$inst"
[[ -x $inst/games/tavrin ]] || fail "cmake --install: no games/tavrin"
[[ -f $inst/share/doc/tavrin/copyright ]] || fail "cmake --install: no share/doc/tavrin/copyright"
[[ -f $inst/share/man/man6/tavrin.6.gz || -f $inst/share/man/man6/tavrin.6 ]] ||
  fail "cmake --install: no share/man/man6/tavrin.6"

(cd "$build" && quiet cpack -G DEB -B "$scratch/deb")
deb=$scratch/deb/tavrin_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "cpack made no $(basename "$deb")"

# Its files: the game, its manual page, its copyright, changelog and lintian
# overrides, the hosting service's unit and sshd configuration, nothing else.
root=$scratch/root
dpkg -x "$deb" "$root"
files=$(cd "$root" && find . ! -type d | sort)
expected=$'./etc/tavrin/sshd_config
./usr/games/tavrin
./usr/lib/systemd/system/tavrin-ssh.service
./usr/share/doc/tavrin/changelog.gz
./usr/share/doc/tavrin/copyright
./usr/share/lintian/overrides/tavrin
./usr/share/man/man6/tavrin.6.gz'
[[ $files == "$expected" ]] || fail "package files:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected"
[[ -x $root/usr/games/tavrin ]] || fail "usr/games/tavrin is not executable"
# The changelog's latest entry is this version, and it is compressed without a time stamp.
gzip -dc "$root/usr/share/doc/tavrin/changelog.gz" | head -1 | grep -q "^tavrin ($version) " ||
  fail "the changelog's first entry is not version $version"
[[ $(od -An -tx1 -j4 -N4 "$root/usr/share/doc/tavrin/changelog.gz" | tr -d ' ') == 00000000 ]] ||
  fail "changelog.gz carries a time stamp (not compressed with gzip -n)"
gzip -dc "$root/usr/share/man/man6/tavrin.6.gz" | cmp -s - "$page" ||
  fail "the packaged manual page differs from packaging/tavrin.6"
# gzip -n: no time stamp in the header, so rebuilds give the same bytes.
[[ $(od -An -tx1 -j4 -N4 "$root/usr/share/man/man6/tavrin.6.gz" | tr -d ' ') == 00000000 ]] ||
  fail "tavrin.6.gz carries a time stamp (not compressed with gzip -n)"
grep -q "^\.TH TAVRIN 6 .*\"Tavrin $version\"" "$page" ||
  fail "the .TH line of tavrin.6 does not name version $version"

# Its control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tavrin ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), expected $version"
[[ $(field Section) == games ]] || fail "Section: $(field Section)"
depends=$(field Depends)
depends_on() { tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (:].*//' | grep -qx "$1"; }
depends_on libc6 || fail "Depends lacks libc6: $depends"
if readelf -d "$root/usr/games/tavrin" | grep -q 'NEEDED.*\[libstdc++\.so'; then
  depends_on libstdc++6 || fail "Depends lacks libstdc++6: $depends"
fi

depends_on adduser || fail "Depends lacks adduser, which postinst runs: $depends"
[[ $(field Recommends) == *openssh-server* ]] || fail "Recommends: $(field Recommends)"

# The service's configuration is a conffile, and the maintainer scripts are
# shell that parses; the service is neither enabled nor started by them.
control=$scratch/control
dpkg-deb -e "$deb" "$control"
[[ $(cat "$control/conffiles") == /etc/tavrin/sshd_config ]] ||
  fail "conffiles: $(cat "$control/conffiles")"
for script in postinst prerm postrm; do
  [[ -x $control/$script ]] || fail "no executable $script"
  sh -n "$control/$script" || fail "$script does not parse"
done
! grep -Eq '(systemctl|deb-systemd-invoke|deb-systemd-helper) +(enable|start|restart)' \
  "$control/postinst" || fail "postinst enables or starts the service"

# lintian: no error and no warning (its overrides say why where a field
# cannot be real).
if command -v lintian >/dev/null; then
  lint=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1) ||
    fail "lintian finds errors or warnings in $(basename "$deb"):"$'\n'"$lint"
  [[ -z $lint ]] || echo "$lint" | grep -v '^running with root privileges' >&2 || true
else
  echo "check_package: lintian not installed, package not linted" >&2
fi

# The unit as the package installs it, against this machine's systemd and
# sshd; its manual pages are the package's and openssh-server's.
unit=$root/usr/lib/systemd/system/tavrin-ssh.service
if ! command -v systemd-analyze >/dev/null; then
  echo "check_package: systemd-analyze not installed (Debian: systemd), unit not verified" >&2
elif [[ ! -x /usr/sbin/sshd ]]; then
  echo "check_package: /usr/sbin/sshd not installed (Debian: openssh-server), unit not verified" >&2
else
  verify=$(MANPATH=$root/usr/share/man:/usr/share/man systemd-analyze verify "$unit" 2>&1) ||
    fail "systemd-analyze verify fails on tavrin-ssh.service:"$'\n'"$verify"
  [[ -z $verify ]] || fail "systemd-analyze verify warns on tavrin-ssh.service:"$'\n'"$verify"
fi

# Its version is the project's, as the game itself says it.
answer=$("$root/usr/games/tavrin" --version) || fail "tavrin --version failed"
[[ $answer == "tavrin $version" ]] || fail "tavrin --version says '$answer', expected $version"

# The installed game runs without a terminal: no controlling terminal, keys
# from a pipe, the screen to /dev/null. "n" at the title screen starts a game,
# and the end of the input ends it. Nothing may be left in its directory but
# HISCORE.DAT and, as the umask may leave the group read access, its lock file.
run=$scratch/run
mkdir "$run"
status=0
(cd "$run" && printf 'n' | HOME=$run setsid -w timeout 10 "$root/usr/games/tavrin" >/dev/null) || status=$?
[[ $status -eq 0 ]] || fail "the installed game exited with status $status without a terminal"
left=$(ls -A "$run" | grep -vx HISCORE.DAT.lock || true)
[[ -z $left || $left == HISCORE.DAT ]] || fail "the game left in its directory: $left"

echo "check_package: $(basename "$deb") ok"
