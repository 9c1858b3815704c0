#!/usr/bin/env bash
# Builds the editor as a static web page with Debian's emscripten:
#   web/build.sh OUT_DIR NATIVE_BUILD_DIR
# Only what is served lands in OUT_DIR: the page, its script, its code, the app manifest, the
# icon and the service worker. Object files and the samples to embed stay in
# NATIVE_BUILD_DIR/web-obj. The native build supplies the list of sources (NATIVE_BUILD_DIR/web_sources.txt, written by
# CMake from the layers' own file lists) and the fonts it converted at build time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
native=$(cd "$2" && pwd)
list="$native/web_sources.txt"
fonts="$native/generated/fonts.cpp"
[ -f "$list" ] || { echo "web/build.sh: $list is missing; configure the native build first" >&2; exit 1; }
# Brings the list up to date with the folders, should one have gained or lost a file.
cmake --build "$native" --target kob_web_sources >/dev/null
[ -f "$fonts" ] || { echo "web/build.sh: $fonts is missing; build the native program first" >&2; exit 1; }
# Debian's emcc needs Node's own modules (acorn) for its JavaScript optimiser.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

cd "$root"
mapfile -t sources < "$list"
# The thumbnailer is a second program from the same objects: the editor without the page's
# backend, its own main, and the square fitting of k10 render --size.
thumbnailer_sources=(platform/web/thumbnailer/main.cpp k10/thumbnail.cpp)
page_only="platform/web/(main|web_backend|web_files|web_link)\.cpp$"
sources+=("${thumbnailer_sources[@]/#/$root/}")

flags=(-std=c++20 -O2 -Wall -Wextra -I"$root" -I"$native/generated")
work="$native/web-obj"
mkdir -p "$work"
# Earlier builds kept their objects and samples in the served folder.
rm -rf "$out/obj" "$out/samples"
objects=()
for f in "${sources[@]}"; do objects+=("$work/$(echo "${f#$root/}" | tr '/' '_').o"); done
# Compile in parallel, only what changed.
for i in "${!sources[@]}"; do
  src=${sources[$i]} obj=${objects[$i]}
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root" -name '*.h' -newer "$obj" -print -quit)" ]; then
    printf '%s\0%s\0' "$src" "$obj"
  fi
done | KOB_WEB_FLAGS="${flags[*]}" xargs -0 -r -n 2 -P "${JOBS:-$(nproc)}" \
  sh -c 'em++ $KOB_WEB_FLAGS -c "$1" -o "$2"' compile
for obj in "${objects[@]}"; do [ -f "$obj" ] || { echo "web/build.sh: compiling failed" >&2; exit 1; }; done

# The page leaves out the thumbnailer's own sources; the thumbnailer the page's backend.
page_objects=() thumbnailer_objects=()
for i in "${!sources[@]}"; do
  case " ${thumbnailer_sources[*]/#/$root/} " in
    *" ${sources[$i]} "*) thumbnailer_objects+=("${objects[$i]}") ;;
    *) page_objects+=("${objects[$i]}")
       [[ ${sources[$i]} =~ $page_only ]] || thumbnailer_objects+=("${objects[$i]}") ;;
  esac
done
rm -rf "$work/samples"
mkdir -p "$work/samples"
cp objects/*.k10 "$work/samples/"
em++ "${page_objects[@]}" -O2 -o "$out/kob.html" \
  --shell-file web/shell.html \
  -sMINIFY_HTML=0 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH -sFORCE_FILESYSTEM \
  -sEXPORTED_RUNTIME_METHODS=FS -lidbfs.js \
  --embed-file "$work/samples@/samples"
em++ "${thumbnailer_objects[@]}" -O2 -o "$out/kob-thumbs.js" \
  -sMODULARIZE -sEXPORT_NAME=KobThumbnailer -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH \
  -sFORCE_FILESYSTEM -sEXPORTED_RUNTIME_METHODS=FS,ccall
cp web/manifest.webmanifest web/icon.svg web/thumbs-worker.js "$out/"
# The service worker's cache is named after what it holds, so a new build replaces it.
stamp=$(cat "$out/kob.html" "$out/kob.js" "$out/kob.wasm" "$out/kob-thumbs.js" "$out/kob-thumbs.wasm" \
  web/manifest.webmanifest web/icon.svg web/thumbs-worker.js | sha256sum | cut -c1-16)
sed "s/@KOB_BUILD@/$stamp/" web/sw.js > "$out/sw.js"
echo "web/build.sh: built $out/kob.html"
echo "web/build.sh: $out serves $(find "$out" -type f | wc -l) files, $(du -sb "$out" | cut -f1) bytes"
