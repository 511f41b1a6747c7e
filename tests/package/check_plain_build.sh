#!/usr/bin/env bash
# A plain build of the source tree where the test libraries are missing (their packages
# disabled): the configure says how to get them, the build has no -Werror, and the install
# puts the four programs, their manual pages and the documents in place.
#
#   check_plain_build.sh SOURCE_DIR JOBS
set -euo pipefail
source=$1
jobs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake -S "$source" -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configure"; }
grep -q 'need GoogleTest and libvterm. On Debian: sudo apt-get install libgtest-dev libvterm-dev' \
  "$work/configure.log" || { cat "$work/configure.log" >&2; fail "no word of the test libraries"; }
if grep -rq -- '-Werror' "$work/build" --include=flags.make; then fail "-Werror in a plain build"; fi
cmake --build "$work/build" -j"$jobs" >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log" >&2; fail "build"; }
cmake --install "$work/build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "install"; }
for file in bin/tarvek bin/tarvek-dir bin/tarvek-log bin/tarvek-scan share/man/man1/tarvek.1.gz \
  share/man/man1/tarvek-dir.1.gz share/man/man1/tarvek-log.1.gz share/man/man1/tarvek-scan.1.gz \
  share/doc/tarvek/copyright share/doc/tarvek/changelog.gz; do
  [ -f "$work/prefix/$file" ] || fail "not installed: $file"
done
for tool in tarvek-dir tarvek-log tarvek-scan; do
  "$work/prefix/bin/$tool" --version | head -1 | grep -q "^$tool " || fail "$tool"
done
echo "plain build without the test libraries: built and installed"
