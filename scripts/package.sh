#!/usr/bin/env bash
# Builds the Debian package in build-package (Release, Debian's hardening
# flags, warnings as errors), checks it with lintian (no errors; the
# warnings are shown), unpacks it into a scratch root and runs the installed
# files there: --version of every program, the helpers and data files where
# the package keeps them (and found there: zepcfg's overlay, the unpack
# scripts' pkunzip), man -l on every manual page, the demo. The package is
# left in build-package.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
jobs="${ZEP_JOBS:-$(nproc)}"
stage() { printf '\n=== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

bash scripts/deps.sh

stage "Debian package"
# Debian's flags, handed to CMake itself: CMake reads CXXFLAGS and LDFLAGS
# from the environment only when it first configures a build directory, so
# a build-package left from an earlier run would keep the flags it had.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CPPFLAGS CFLAGS CXXFLAGS LDFLAGS
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEP_WERROR=ON \
  -DZEP_BUILD_TESTS=OFF -DZEP_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS"
cmake --build build-package -j"$jobs"
rm -f build-package/*.deb
cmake --build build-package --target package
deb=$(ls build-package/*.deb)
dpkg-deb --info "$deb"

stage "lintian"
# Clean: no error, and none of the tags of the hardening flags.
lintian --fail-on error --info "$deb" | tee build-package/lintian.log
if grep -E "hardening-no-(bindnow|fortify-functions|pie|relro)" build-package/lintian.log; then
  echo "the programs were built without Debian's hardening flags"; exit 1
fi

stage "the installed files in a scratch root"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
version=$(sed -n 's/.*kToolsVersion\[\] = "\(.*\)";/\1/p' lib/host/version.h)
# The programs a sysop runs in /usr/bin; the helpers with generic names in
# /usr/lib/zep-tools, where only our programs look; the data in /usr/share/zep.
helpers=(viewer pkzip pkunzip)
for program in zepcfg zepibbs lgrank npcgen dremmick plyrupg onnowfix ddsetup "${helpers[@]}"; do
  dir=usr/bin
  [[ " ${helpers[*]} " == *" $program "* ]] && dir=usr/lib/zep-tools
  got=$("$root/$dir/$program" --version)
  [ "$got" = "$program $version" ] || { echo "$dir/$program --version: $got"; exit 1; }
done
for name in "${helpers[@]}" zepcfg.ovr; do
  [ ! -e "$root/usr/bin/$name" ] || { echo "/usr/bin/$name: not a place of the package's"; exit 1; }
done
for file in zepcfg.ovr names.txt weapons.txt phrases.txt sysop.doc; do
  [ -f "$root/usr/share/zep/$file" ] || { echo "no /usr/share/zep/$file"; exit 1; }
done
# zepcfg finds its overlay in /usr/share/zep: it gets as far as its first key.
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
# The first run's unpack script finds pkunzip in /usr/lib/zep-tools with a
# PATH that does not name it.
game=$(mktemp -d)
(cd "$game" && printf 'N\n' | "$root/usr/bin/zepcfg" >/dev/null 2>&1 || true)
[ -f "$game/idata.bat" ] || { echo "zepcfg's first run wrote no idata.bat"; exit 1; }
mkdir "$game/pack" && echo "league data" >"$game/pack/site.dat"
"$root/usr/lib/zep-tools/pkzip" -ex "$game/data.zip" "$game/pack/*.*" >/dev/null
# A PATH that holds rm and nothing else: no pkunzip of this machine's.
mkdir "$game/tools" && ln -s "$(command -v rm)" "$game/tools/rm"
(cd "$game" && env PATH="$game/tools" /bin/sh idata.bat >/dev/null)
[ -f "$game/data/site.dat" ] || { echo "idata.bat did not unpack data.zip:"; cat "$game/idata.bat"; exit 1; }
rm -rf "$game"
pages=("$root"/usr/share/man/man*/*)
echo "${#pages[@]} manual pages"
for page in "${pages[@]}"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || echo "man failed")
  [ -z "$warnings" ] || { echo "${page#$root}: $warnings"; exit 1; }
done
# Every program has its page.
for program in "$root"/usr/bin/* "$root"/usr/lib/zep-tools/*; do
  name=${program##*/}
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
