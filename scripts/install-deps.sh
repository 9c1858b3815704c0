#!/usr/bin/env bash
# Installs the Debian packages KOB needs to build and test. As root it installs
# what is missing; otherwise it prints the exact command to run.
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libvterm-dev console-setup-linux
          libgtest-dev googletest libbenchmark-dev xvfb xdotool x11-apps imagemagick
          libx11-dev clang libclang-rt-14-dev time clang-format clang-tidy emscripten chromium
          libcli11-dev libpng-dev libgif-dev libassimp-dev libmeshoptimizer-dev
          desktop-file-utils shared-mime-info man-db file)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node and npm for the web page's tests: any install will do (Debian's packages otherwise).
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
else
  echo "KOB needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
