#!/usr/bin/env bash
# Puts the source of the meshoptimizer that k10 links natively (libmeshoptimizer-dev's own
# version) into CACHE_DIR and prints the folder holding it:
#   web/importer/meshoptimizer-source.sh CACHE_DIR
# The page's importer compiles the simplifier from it, so the browser simplifies exactly as
# the desktop does. apt-get reads the system's own package sources, as source lists, through
# a configuration of its own in CACHE_DIR: the system's apt set-up is left as it is. Only
# the upstream tarball is unpacked (no dpkg-source needed): Debian's patches touch the build
# files and take out the simplifier's debug hooks, which NDEBUG leaves out just the same.
set -euo pipefail
cache=$(mkdir -p "$1" && cd "$1" && pwd)
version=$(dpkg-query -W -f='${source:Version}' libmeshoptimizer-dev 2>/dev/null) ||
  { echo "meshoptimizer-source.sh: libmeshoptimizer-dev is not installed" >&2; exit 1; }
# The upstream version: no epoch, no Debian revision.
upstream=${version#*:}
upstream=${upstream%-*}
folder="$cache/meshoptimizer-$upstream"
if [ -f "$folder/src/simplifier.cpp" ] && [ "$(cat "$cache/version" 2>/dev/null)" = "$version" ]; then
  echo "$folder"
  exit 0
fi

apt="$cache/apt"
rm -rf "$apt" "$folder"
mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial"
: > "$apt/sources.list"
[ -f /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$apt/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^deb /deb-src /p' "$f" > "$apt/parts/$(basename "$f")"
done
options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=$(id -un)")
apt-get "${options[@]}" -qq update >&2
(cd "$cache" && apt-get "${options[@]}" -qq source --download-only "meshoptimizer=$version" >&2)
rm -rf "$cache/unpacked"
mkdir "$cache/unpacked"
tar -xf "$cache/meshoptimizer_$upstream.orig.tar."* -C "$cache/unpacked"
mv "$cache/unpacked/"* "$folder"
rmdir "$cache/unpacked"
[ -f "$folder/src/simplifier.cpp" ] ||
  { echo "meshoptimizer-source.sh: apt-get source gave no $folder/src/simplifier.cpp" >&2; exit 1; }
echo "$version" > "$cache/version"
echo "$folder"
