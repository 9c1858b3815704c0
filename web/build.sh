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
  -sFORCE_FILESYSTEM -sEXPORTED_RUNTIME_METHODS=FS,ccall -sEXPORTED_FUNCTIONS=_main,_malloc,_free
cp web/manifest.webmanifest web/icon.svg web/thumbs-worker.js "$out/"

# The importer, loaded by the page only when a mesh is dropped: assimpjs reads the mesh in a
# worker (web/importer/importer-worker.js), and a third program from the same objects fits
# it with k10 import's own code and meshoptimizer's simplifier, built from the source of the
# version k10 links (with NDEBUG, as k10's release build). web/importer/sources.txt lists
# what it adds to the editor's objects.
importer_work="$work/importer"
mkdir -p "$importer_work/npm"
meshopt=$(web/importer/meshoptimizer-source.sh "$native/web-importer/meshoptimizer")
if ! cmp -s web/importer/package-lock.json "$importer_work/npm/package-lock.json" ||
   [ ! -f "$importer_work/npm/node_modules/assimpjs/dist/assimpjs.wasm" ]; then
  cp web/importer/package.json web/importer/package-lock.json "$importer_work/npm/"
  (cd "$importer_work/npm" && npm ci --no-audit --no-fund --loglevel=error)
fi
mapfile -t importer_sources < <(grep -v '^#' web/importer/sources.txt)
importer_sources=("${importer_sources[@]/#/$root/}" "$meshopt/src/simplifier.cpp" "$meshopt/src/allocator.cpp")
importer_objects=()
for f in "${importer_sources[@]}"; do importer_objects+=("$importer_work/$(basename "$(dirname "$f")")_$(basename "$f").o"); done
for i in "${!importer_sources[@]}"; do
  src=${importer_sources[$i]} obj=${importer_objects[$i]}
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root" -name '*.h' -newer "$obj" -print -quit)" ]; then
    printf '%s\0%s\0' "$src" "$obj"
  fi
done | KOB_WEB_FLAGS="${flags[*]} -DNDEBUG -fexceptions -I$meshopt/src" xargs -0 -r -n 2 -P "${JOBS:-$(nproc)}" \
  sh -c 'em++ $KOB_WEB_FLAGS -c "$1" -o "$2"' compile
for obj in "${importer_objects[@]}"; do [ -f "$obj" ] || { echo "web/build.sh: compiling the importer failed" >&2; exit 1; }; done
# The editor's objects the thumbnailer takes, less the thumbnailer's own.
for i in "${!sources[@]}"; do
  case " ${thumbnailer_sources[*]/#/$root/} " in *" ${sources[$i]} "*) continue ;; esac
  [[ ${sources[$i]} =~ $page_only ]] || importer_objects+=("${objects[$i]}")
done
em++ "${importer_objects[@]}" -O2 -fexceptions -o "$out/kob-import.js" \
  -sMODULARIZE -sEXPORT_NAME=KobImporter -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH \
  -sFORCE_FILESYSTEM -sEXPORTED_RUNTIME_METHODS=FS,ccall -sEXPORTED_FUNCTIONS=_main,_malloc,_free
cp "$importer_work/npm/node_modules/assimpjs/dist/"{assimpjs.js,assimpjs.wasm,license.assimp.txt,license.assimpjs.txt} \
  web/importer/importer-worker.js "$out/"
# The service worker's cache is named after what it holds, so a new build replaces it.
importer_files=(importer-worker.js kob-import.js kob-import.wasm assimpjs.js assimpjs.wasm)
stamp=$(cat "$out/kob.html" "$out/kob.js" "$out/kob.wasm" "$out/kob-thumbs.js" "$out/kob-thumbs.wasm" \
  "${importer_files[@]/#/$out/}" web/manifest.webmanifest web/icon.svg web/thumbs-worker.js web/sw.js |
  sha256sum | cut -c1-16)
sed "s/@KOB_BUILD@/$stamp/" web/sw.js > "$out/sw.js"
echo "web/build.sh: built $out/kob.html"
echo "web/build.sh: $out serves $(find "$out" -type f | wc -l) files, $(du -sb "$out" | cut -f1) bytes"
gzipped() { for f in "$@"; do gzip -9c "$out/$f" | wc -c; done | awk '{ s += $1 } END { print s }'; }
page_files=$(cd "$out" && find . -type f -printf '%P\n' | grep -vxF -f <(printf '%s\n' "${importer_files[@]}" license.assimp.txt license.assimpjs.txt))
echo "web/build.sh: gzipped, the page is $(gzipped $page_files) bytes; the importer, loaded when a mesh is dropped, $(gzipped "${importer_files[@]}") bytes"
