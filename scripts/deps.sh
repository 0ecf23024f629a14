#!/usr/bin/env bash
# Installs the Debian packages the project needs that this machine lacks
# (the package stage needs dpkg-dev and file for the dependencies, lintian,
# man-db and groff-base for the manual pages; chromium, chromium-driver,
# python3-selenium and python3-pil for the test of lgrank's HTML page in a
# real browser).
set -euo pipefail
packages=(cmake g++ clang libclang-rt-14-dev ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libncurses-dev tmux libzip-dev libdeflate-dev zip unzip binkd crashmail
  dpkg-dev file lintian man-db groff-base
  chromium chromium-driver python3-selenium python3-pil)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
