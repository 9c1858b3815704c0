#!/usr/bin/env bash
# cmake --install into a DESTDIR under a prefix: every file in its place, the desktop entry
# and the file type valid, both man pages rendered without a warning.
set -euo pipefail
build=$1
dest=$(mktemp -d "${TMPDIR:-/tmp}/kob-install-XXXXXX")
trap 'rm -rf "$dest"' EXIT
prefix=/opt/kob-test

DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$dest$prefix"

expected="bin/k10
bin/kob
share/applications/kob.desktop
share/icons/hicolor/128x128/apps/kob.png
share/icons/hicolor/256x256/apps/kob.png
share/icons/hicolor/48x48/apps/kob.png
share/kob/objects/cube.k10
share/kob/objects/house.k10
share/kob/objects/kob.k10
share/kob/objects/ship.k10
share/man/man1/k10.1
share/man/man1/kob.1
share/mime/packages/kob-k10.xml
share/thumbnailers/kob.thumbnailer"
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "installed files differ:"; diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
[ -z "$(find "$dest" -type f ! -path "$root/*")" ] || { echo "files outside the prefix"; exit 1; }

desktop-file-validate "$root/share/applications/kob.desktop"
grep -qx 'Exec=kob %f' "$root/share/applications/kob.desktop"
grep -qx 'Categories=Graphics;3DGraphics;' "$root/share/applications/kob.desktop"

# The file type: shared-mime-info builds its cache from the package, and *.k10 maps to it.
mkdir -p "$dest/mime/packages"
cp "$root/share/mime/packages/kob-k10.xml" "$dest/mime/packages/"
update-mime-database "$dest/mime" >/dev/null
grep -q 'application/x-kob-k10:\*\.k10' "$dest/mime/globs2"

# The thumbnailer names an installed program and a command that works as a file manager runs it.
grep -qx 'MimeType=application/x-kob-k10;' "$root/share/thumbnailers/kob.thumbnailer"
exec_line=$(sed -n 's/^Exec=//p' "$root/share/thumbnailers/kob.thumbnailer")
command=${exec_line//%i/$root/share/kob/objects/cube.k10}
command=${command//%o/$dest/thumb.png}
command=${command//%s/128}
PATH="$root/bin:$PATH" eval "$command"
file "$dest/thumb.png" | grep -q 'PNG image data, 128 x 128'
file "$root/share/icons/hicolor/256x256/apps/kob.png" | grep -q 'PNG image data, 256 x 256'

for page in kob k10; do
  warnings=$(MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page.1: $warnings"; exit 1; }
  MANWIDTH=80 man -l "$root/share/man/man1/$page.1" 2>/dev/null | grep -q "^NAME"
done
MANWIDTH=80 man -l "$root/share/man/man1/kob.1" 2>/dev/null | grep -q 'PrintScreen'
# kob(1) names the samples' folder under the prefix installed into, and the recovery folder.
grep -qx "\.I $prefix/share/kob/objects/" "$root/share/man/man1/kob.1" || { echo "kob.1: no $prefix/share/kob/objects/"; exit 1; }
grep -qx '\.I $XDG_STATE_HOME/kob/' "$root/share/man/man1/kob.1"
! grep -q '@' "$root/share/man/man1/kob.1" || { echo "kob.1: a placeholder left"; exit 1; }

# Without DESTDIR the install refreshes the MIME and desktop databases, where their tools are
# there; with one (above) it leaves them alone: the file list holds no cache.
direct=$dest/direct
cmake --install "$build" --prefix "$direct" >/dev/null 2>&1
for tool in "update-mime-database share/mime/mime.cache" "update-desktop-database share/applications/mimeinfo.cache"; do
  set -- $tool
  if command -v "$1" >/dev/null; then
    [ -f "$direct/$2" ] || { echo "no $2 after installing without DESTDIR"; exit 1; }
    grep -q 'application/x-kob-k10' "$direct/$2" || { echo "$2 lacks the .k10 type"; exit 1; }
  else
    [ ! -e "$direct/$2" ] || { echo "$2 made without $1"; exit 1; }
  fi
done
echo "installed and checked under $root"
