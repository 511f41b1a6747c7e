#!/usr/bin/env bash
# The Debian package that cpack makes of a build tree, read back with dpkg-deb: its files with
# their owners and modes, its control fields, and what the files hold; then checked by lintian.
#
#   check_deb.sh BUILD_DIR VERSION [lint|no-lint]
set -euo pipefail
build=$1
version=$2
lint=${3:-lint}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
arch=$(dpkg --print-architecture)
deb="$work/tarvek_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no package $deb"

# Mode, owner and path of every member.
expected="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/tarvek
-rwxr-xr-x root/root ./usr/bin/tarvek-dir
-rwxr-xr-x root/root ./usr/bin/tarvek-log
-rwxr-xr-x root/root ./usr/bin/tarvek-scan
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/tarvek/
-rw-r--r-- root/root ./usr/share/doc/tarvek/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tarvek/copyright
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/tarvek
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/tarvek-dir.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/tarvek-log.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/tarvek-scan.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/tarvek.1.gz"
actual=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $NF }' | sort)
diff <(sort <<<"$expected") <(echo "$actual") || fail "the package's files (< expected, > made)"

# The control fields.
info=$(dpkg-deb -I "$deb")
control=$(dpkg-deb -I "$deb" control)
field() { sed -n "s/^$1: //p" <<<"$control"; }
expect_field() {
  [ "$(field "$1")" = "$2" ] || fail "$1: '$(field "$1")', expected '$2'"
}
expect_field Package tarvek
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Maintainer "Quillmoor Software <tarvek@quillmoor.invalid>"
expect_field Section non-free/sound
expect_field Priority optional
expect_field Description "find duplicate MOD music modules"
grep -Eq '^Depends: .*libc6 \(>= [0-9.]+\).*libstdc\+\+6 \(>= [0-9.]+\)' <<<"$control" ||
  fail "Depends: '$(field Depends)' names no libc6 and libstdc++6 versions"
grep -Eq '^Installed-Size: [0-9]+$' <<<"$control" || fail "no Installed-Size"
grep -q '^ tarvek-dir lists a directory' <<<"$control" || fail "no long description"
grep -q ' tarvek-log carries the findings' <<<"$control" || fail "no tarvek-log in the description"
grep -q ' tarvek-scan finds the same' <<<"$control" || fail "no tarvek-scan in the description"
grep -Eq '^Depends: .*libxxhash0' <<<"$control" || fail "Depends: '$(field Depends)' names no libxxhash0"
# The long description's lines are shown as they are: at most 80 columns.
if awk '/^[^ ]/ { d = /^Description:/ } d && length > 80' <<<"$control" | grep -q .; then
  fail "a line of the description over 80 columns"
fi
for member in control md5sums; do
  grep -Eq "^ +[0-9]+ bytes, +[0-9]+ lines +$member" <<<"$info" || fail "no $member member"
done

# The files: as the checksums say, stripped programs that run, documents in their formats.
root="$work/root"
dpkg-deb -x "$deb" "$root"
(cd "$root" && dpkg-deb -I "$deb" md5sums | md5sum --check --quiet) || fail "md5sums"
for program in tarvek tarvek-dir tarvek-log tarvek-scan; do
  if readelf -S "$root/usr/bin/$program" | grep -q '\.symtab'; then fail "$program not stripped"; fi
done
for tool in tarvek-dir tarvek-log tarvek-scan; do
  [ "$("$root/usr/bin/$tool" --version | head -1)" = "$tool $version" ] || fail "$tool --version"
done
zcat "$root/usr/share/doc/tarvek/changelog.gz" | head -1 | grep -q "^tarvek ($version) " ||
  fail "changelog.gz does not begin with version $version"
head -1 "$root/usr/share/doc/tarvek/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
for page in tarvek tarvek-dir tarvek-log tarvek-scan; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | head -1 | grep -q '^\.TH ' ||
    fail "$page.1.gz is no manual page"
done
# Debian's own check of the package, every tag shown (info and pedantic ones too): where lintian
# is installed (scripts/install-deps puts it there), it has nothing to say of a build that is
# hardened as a release is.
if [ "$lint" = lint ] && command -v lintian >/dev/null; then
  # Its words about running as root go to standard error; the tags to standard output.
  tags=$(lintian -I --pedantic "$deb" 2>"$work/lintian.err") ||
    { cat "$work/lintian.err" >&2; fail "lintian could not check the package"; }
  [ -z "$tags" ] || { echo "$tags" >&2; fail "lintian tags"; }
fi
echo "tarvek_${version}_${arch}.deb: files, control fields and contents as expected"
