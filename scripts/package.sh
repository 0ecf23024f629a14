#!/usr/bin/env bash
# Builds the Debian package in build-package (Release, Debian's hardening
# flags, warnings as errors), checks it with lintian (no errors; the
# warnings are shown), unpacks it into a scratch root and runs the installed
# files there: --version of every program, zepcfg finding its overlay, man -l
# on every manual page, the demo. The package is left in build-package.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
jobs="${ZEP_JOBS:-$(nproc)}"
stage() { printf '\n=== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

bash scripts/deps.sh

stage "Debian package"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEP_WERROR=ON \
  -DZEP_BUILD_TESTS=OFF -DZEP_BUILD_BENCH=OFF
cmake --build build-package -j"$jobs"
rm -f build-package/*.deb
cmake --build build-package --target package
deb=$(ls build-package/*.deb)
dpkg-deb --info "$deb"

stage "lintian"
lintian --fail-on error --info "$deb"

stage "the installed files in a scratch root"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
version=$(sed -n 's/.*kToolsVersion\[\] = "\(.*\)";/\1/p' lib/host/version.h)
for program in zepcfg zepibbs lgrank npcgen dremmick plyrupg onnowfix ddsetup viewer pkzip pkunzip; do
  got=$("$root/usr/bin/$program" --version)
  [ "$got" = "$program $version" ] || { echo "$program --version: $got"; exit 1; }
done
"$root/usr/bin/zepcfg" --version
# zepcfg finds its overlay beside itself: it gets as far as its first key.
game=$(mktemp -d)
set +e
(cd "$game" && "$root/usr/bin/zepcfg" </dev/null >/dev/null 2>"$game.err")
code=$?
set -e
rm -rf "$game"
if [ "$code" -eq 2 ] || [ "$code" -eq 3 ]; then
  echo "zepcfg did not load its overlay (exit code $code):"; cat "$game.err"; exit 1
fi
rm -f "$game.err"
pages=("$root"/usr/share/man/man*/*)
echo "${#pages[@]} manual pages"
for page in "${pages[@]}"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || echo "man failed")
  [ -z "$warnings" ] || { echo "${page#$root}: $warnings"; exit 1; }
done
# Every program has its page.
for program in "$root"/usr/bin/*; do
  name=${program##*/}
  [ "$name" = zepcfg.ovr ] && continue
  [ -f "$root/usr/share/man/man1/$name.1.gz" ] || { echo "no manual page for $name"; exit 1; }
done
if command -v systemd-analyze >/dev/null; then
  units=$(mktemp -d)
  cp "$root"/usr/share/doc/zep-tools/examples/zep-league@.* "$root"/usr/share/doc/zep-tools/examples/zep-binkd.service "$units/"
  # Only what is wrong in the units themselves: the programs are looked
  # for under /usr/bin, where the scratch root is not.
  (cd "$units" && systemd-analyze verify --man=no zep-league@srv-zep.timer zep-league@srv-zep.service zep-binkd.service 2>&1 |
    grep -v "is not executable: No such file or directory" || true) | tee "$units/verify.log"
  bad=$(grep -c . "$units/verify.log" || true)
  rm -rf "$units"
  [ "$bad" -eq 0 ] || exit 1
fi

stage "the demo with the installed programs"
bash scripts/demo.sh --installed "$root"
stage "package done"
