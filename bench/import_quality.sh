#!/usr/bin/env bash
# How faithful k10 import is, beside MeshLab's quadric edge collapse, on closed meshes of
# 5,000-75,000 triangles: generated ones (spheres, tori, a capsule, a dented cube, a thin
# disc, with noise or bumps) and real ones from Debian's assimp-testmodels (Blender's HUMAN,
# and the COLLADA duck and Blender's torus, each split once at its edges' midpoints, which
# keeps the surface as it was). Each mesh is centred and scaled so its largest extent is 300
# (as k10 import would make it), then:
#   - k10 import to its limits (300 dots, 400 polygons), written back by k10 export as STL
#     (each polygon as the fan the polygon view fills) and OBJ (its polygons, for the check
#     of its edges);
#   - meshlabserver's "Quadric Edge Collapse Decimation" to 400 triangles, optimal placement,
#     topology and normals preserved;
#   - MeshLab's "Hausdorff Distance" of each result against the mesh, sampled both ways
#     (vertices and 200,000 face samples): the largest and the mean distance of the two, as %
#     of the mesh's bounding-box diagonal;
#   - the edges of k10's polygons: open ones, ones on more than two polygons, ones wound against;
#   - the dots used, and the time of each whole program (k10 import: reading in its cage
#     included; meshlabserver: loading and saving included).
#   bench/import_quality.sh BUILD_DIR
# meshlabserver runs on an Xvfb of its own, the first free display of BENCH_DISPLAYS
# (default 300-399). As root the script installs what it needs that is missing (meshlab,
# assimp-testmodels, assimp-utils, xvfb); otherwise it prints the command.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
k10=$build/k10
models=/usr/share/assimp/models

missing=()
for p in meshlab assimp-testmodels assimp-utils xvfb; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
  else
    echo "import_quality.sh: needs ${missing[*]} (sudo apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$src/bench/free_display.sh"
start_xvfb -screen 0 640x480x24 -nolisten tcp
export DISPLAY=":$display"
sleep 1

# The meshes' maker and checker: OBJ in, PLY out, points at one position welded.
cat >"$work/mesh.py" <<'EOF'
import math, random, sys

def read_obj(path):
    pts, tris = [], []
    for line in open(path, errors='replace'):
        s = line.split()
        if not s: continue
        if s[0] == 'v': pts.append(tuple(float(x) for x in s[1:4]))
        elif s[0] == 'f':
            idx = [int(w.split('/')[0]) for w in s[1:]]
            idx = [i - 1 if i > 0 else len(pts) + i for i in idx]
            tris += [(idx[0], idx[k], idx[k + 1]) for k in range(1, len(idx) - 1)]
    return pts, tris

def weld(pts, tris):
    at, new, remap = {}, [], []
    for p in pts:
        if p not in at: at[p] = len(new); new.append(p)
        remap.append(at[p])
    tris = [tuple(remap[i] for i in t) for t in tris]
    return new, [t for t in tris if len(set(t)) == 3]

def edges(tris):  # open, on more than two faces, wound against
    e = {}
    for t in tris:
        for k in range(3):
            a, b = t[k], t[(k + 1) % 3]
            e.setdefault((min(a, b), max(a, b)), []).append(a < b)
    return (sum(len(v) == 1 for v in e.values()), sum(len(v) > 2 for v in e.values()),
            sum(len(v) == 2 and v[0] == v[1] for v in e.values()))

def volume(pts, tris):
    v = 0
    for a, b, c in tris:
        p, q, r = pts[a], pts[b], pts[c]
        v += (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) +
              p[2] * (q[0] * r[1] - q[1] * r[0]))
    return v / 6

def midpoints(pts, tris):  # every triangle split in four: the same surface
    pts, mid, out = list(pts), {}, []
    def m(a, b):
        k = (min(a, b), max(a, b))
        if k not in mid:
            mid[k] = len(pts); pts.append(tuple((pts[a][i] + pts[b][i]) / 2 for i in range(3)))
        return mid[k]
    for a, b, c in tris:
        ab, bc, ca = m(a, b), m(b, c), m(c, a)
        out += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
    return pts, out

def icosphere(levels):
    t = (1 + 5 ** 0.5) / 2
    pts = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
           (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    tris = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
            (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5),
            (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    for _ in range(levels): pts, tris = midpoints(pts, tris)
    return [tuple(x / math.sqrt(sum(y * y for y in p)) for x in p) for p in pts], tris

def torus(n, m, r, bump):
    pts, tris = [], []
    for i in range(n):
        for j in range(m):
            u, v = 2 * math.pi * i / n, 2 * math.pi * j / m
            rr = r * (1 + bump(u, v))
            pts.append(((1 + rr * math.cos(v)) * math.cos(u), (1 + rr * math.cos(v)) * math.sin(u), rr * math.sin(v)))
    for i in range(n):
        for j in range(m):
            a, b, c, d = i * m + j, (i + 1) % n * m + j, (i + 1) % n * m + (j + 1) % m, i * m + (j + 1) % m
            tris += [(a, b, c), (a, c, d)]
    return pts, tris

def generated(kind):
    random.seed(kind)
    noise = lambda a: random.uniform(-a, a)
    if kind == 'sphere':  # 20,480 triangles, noise of 0.4 % of the radius
        pts, tris = icosphere(5)
        return [tuple(x * (1 + noise(0.004)) for x in p) for p in pts], tris
    if kind == 'blobby-sphere':
        pts, tris = icosphere(5)
        f = lambda p: (1 + 0.25 * math.sin(3 * p[0] + 1) * math.sin(4 * p[1]) * math.sin(2 * p[2] + 2) +
                       0.1 * math.sin(9 * p[0]) * math.cos(7 * p[2]))
        return [tuple(x * f(p) for x in p) for p in pts], tris
    if kind == 'torus':  # 24,000
        return torus(200, 60, 0.35, lambda u, v: noise(0.01))
    if kind == 'wavy-torus':  # 60,000
        return torus(300, 100, 0.4, lambda u, v: 0.15 * math.sin(7 * u) * math.cos(3 * v) + noise(0.005))
    if kind == 'bumpy-capsule':  # a sphere drawn out into a capsule, with bumps
        pts, tris = icosphere(5)
        def cap(p):
            x, y, z = p
            b = 1 + 0.06 * math.sin(10 * y) * math.cos(5 * math.atan2(z, x))
            return (x * b, y + 1.5 * math.tanh(8 * y), z * b)
        return [cap(p) for p in pts], tris
    if kind == 'dented-cube':  # a sphere pushed out to a cube, a dent in its top
        pts, tris = icosphere(5)
        def cube(p):
            q = [x / max(abs(y) for y in p) for x in p]
            r2 = q[0] ** 2 + q[2] ** 2
            if q[1] > 0.99 and r2 < 0.25: q[1] -= 0.6 * (1 - 4 * r2)
            return tuple(q)
        return [cube(p) for p in pts], tris
    if kind == 'thin-disc':  # 20 times as wide as it is thick
        pts, tris = icosphere(5)
        return [(p[0], p[1] * 0.05, p[2]) for p in pts], tris
    raise SystemExit('unknown mesh ' + kind)

def write_ply(path, pts, tris):
    lo = [min(p[k] for p in pts) for k in range(3)]
    hi = [max(p[k] for p in pts) for k in range(3)]
    c = [(lo[k] + hi[k]) / 2 for k in range(3)]
    s = 300 / max(hi[k] - lo[k] for k in range(3))
    with open(path, 'w') as f:
        f.write('ply\nformat ascii 1.0\nelement vertex %d\nproperty float x\nproperty float y\nproperty float z\n'
                'element face %d\nproperty list uchar int vertex_indices\nend_header\n' % (len(pts), len(tris)))
        for p in pts: f.write('%.6f %.6f %.6f\n' % tuple((p[k] - c[k]) * s for k in range(3)))
        for t in tris: f.write('3 %d %d %d\n' % t)

def read_ply(path):  # the ASCII PLY write_ply writes
    lines = open(path).read().split('\n')
    nv = int(next(l for l in lines if l.startswith('element vertex')).split()[2])
    start = lines.index('end_header') + 1
    pts = [tuple(map(float, l.split())) for l in lines[start:start + nv]]
    tris = [tuple(map(int, l.split()[1:4])) for l in lines[start + nv:] if l.strip()]
    return pts, tris

cmd = sys.argv[1]
if cmd == 'make':  # make KIND OUT.ply | make real IN.obj SPLIT OUT.ply
    if sys.argv[2] == 'real':
        pts, tris = weld(*read_obj(sys.argv[3]))
        for _ in range(int(sys.argv[4])): pts, tris = midpoints(pts, tris)
        out = sys.argv[5]
    else:
        pts, tris = generated(sys.argv[2]); out = sys.argv[3]
    pts, tris = weld(pts, tris)
    if volume(pts, tris) < 0: tris = [(a, c, b) for a, b, c in tris]
    write_ply(out, pts, tris)
elif cmd == 'input':  # triangles, open edges, edges on more faces, wound against; bbox diagonal
    pts, tris = read_ply(sys.argv[2])
    lo = [min(p[k] for p in pts) for k in range(3)]; hi = [max(p[k] for p in pts) for k in range(3)]
    print(len(tris), *edges(tris), '%.6f' % math.dist(lo, hi))
elif cmd == 'edges':  # open, more, against, and whether the volume is positive (wound outward)
    pts, tris = weld(*read_obj(sys.argv[2]))
    print(*edges(tris), 1 if volume(pts, tris) > 0 else 0)
EOF
py() { python3 "$work/mesh.py" "$@"; }

cat >"$work/decimate.mlx" <<'EOF'
<!DOCTYPE FilterScript>
<FilterScript>
 <filter name="Simplification: Quadric Edge Collapse Decimation">
  <Param type="RichInt" value="400" name="TargetFaceNum"/>
  <Param type="RichFloat" value="0" name="TargetPerc"/>
  <Param type="RichFloat" value="0.3" name="QualityThr"/>
  <Param type="RichBool" value="false" name="PreserveBoundary"/>
  <Param type="RichFloat" value="1" name="BoundaryWeight"/>
  <Param type="RichBool" value="true" name="PreserveNormal"/>
  <Param type="RichBool" value="true" name="PreserveTopology"/>
  <Param type="RichBool" value="true" name="OptimalPlacement"/>
  <Param type="RichBool" value="false" name="PlanarQuadric"/>
  <Param type="RichFloat" value="0.001" name="PlanarWeight"/>
  <Param type="RichBool" value="false" name="QualityWeight"/>
  <Param type="RichBool" value="true" name="AutoClean"/>
  <Param type="RichBool" value="false" name="Selected"/>
 </filter>
</FilterScript>
EOF
hausdorff_filter() {  # SAMPLED TARGET
  cat <<EOF
 <filter name="Hausdorff Distance">
  <Param type="RichMesh" value="$1" name="SampledMesh"/>
  <Param type="RichMesh" value="$2" name="TargetMesh"/>
  <Param type="RichBool" value="false" name="SaveSample"/>
  <Param type="RichBool" value="true" name="SampleVert"/>
  <Param type="RichBool" value="false" name="SampleEdge"/>
  <Param type="RichBool" value="false" name="SampleFauxEdge"/>
  <Param type="RichBool" value="true" name="SampleFace"/>
  <Param type="RichInt" value="200000" name="SampleNum"/>
  <Param type="RichAbsPerc" value="10000" min="0" max="10000" name="MaxDist"/>
 </filter>
EOF
}
{ echo '<!DOCTYPE FilterScript>'; echo '<FilterScript>'; hausdorff_filter 0 1; hausdorff_filter 1 0; echo '</FilterScript>'; } >"$work/hausdorff.mlx"

# hausdorff MESH RESULT DIAGONAL: "largest mean" of the two ways, as % of DIAGONAL. The log
# repeats a filter's lines; each way is taken once, by the meshes it names.
hausdorff() {
  rm -f "$work/h.log"
  meshlabserver -i "$1" -i "$2" -s "$work/hausdorff.mlx" -l "$work/h.log" >/dev/null 2>&1
  awk -v d="$3" '/Sampled .* searched closest on/ { way = $0; getline; if (!(way in seen)) { seen[way] = 1
      m = $5 + 0; if (m > mx) mx = m; mean += $8 / 2; n++ } }
    END { if (n != 2) { print "nan nan"; exit } printf "%.4f %.4f\n", 100 * mx / d, 100 * mean / d }' "$work/h.log"
}
seconds() { /usr/bin/time -f '%e' -o "$work/t" "$@" >/dev/null 2>&1 || true; cat "$work/t" | tail -1; }

names=()
for kind in sphere blobby-sphere torus wavy-torus bumpy-capsule dented-cube thin-disc; do
  py make "$kind" "$work/$kind.ply"
  names+=("$kind")
done
# The real ones: name, file, midpoint splits.
while read -r name file splits; do
  assimp export "$models/$file" "$work/$name.obj" >/dev/null 2>&1 || { echo "$name: assimp cannot read $file" >&2; continue; }
  py make real "$work/$name.obj" "$splits" "$work/$name.ply"
  names+=("$name")
done <<'EOF'
human BLEND/HUMAN.blend 0
duck Collada/duck.dae 1
blender-torus BLEND/TorusLightsCams_250_compressed.blend 1
EOF

echo "k10 import beside MeshLab's quadric edge collapse to 400 triangles; errors as % of the bounding-box diagonal"
echo "(beside it, like for like: MeshLab to as many triangles as k10's polygons are drawn with, 'ML= mean')"
printf '%-14s %6s %6s | %8s %8s %6s | %8s %8s | %4s %4s %4s %3s | %4s | %6s %6s | %5s %8s %6s\n' mesh tris closed \
  "k10 mean" "ML mean" ratio "k10 max" "ML max" open more agst out dots "k10 s" "ML s" "k tri" "ML= mean" ratio
: >"$work/rows"
for name in "${names[@]}"; do
  in=$work/$name.ply
  read -r tris open more against diagonal < <(py input "$in")
  closed=no
  [ "$open" -eq 0 ] && [ "$more" -eq 0 ] && [ "$against" -eq 0 ] && closed=yes
  k10_s=$(seconds "$k10" import "$in" -o "$work/$name.k10")
  "$k10" import "$in" -o "$work/$name.k10" >"$work/$name.report"
  "$k10" export "$work/$name.k10" -o "$work/$name.k10.stl" >/dev/null
  "$k10" export "$work/$name.k10" -o "$work/$name.k10.obj" >/dev/null
  dots=$(sed -n 's/^In all: [0-9]* -> \([0-9]*\) dots.*/\1/p' "$work/$name.report")
  read -r k_open k_more k_against k_out < <(py edges "$work/$name.k10.obj")
  ml_s=$(seconds meshlabserver -i "$in" -o "$work/$name.ml.ply" -s "$work/decimate.mlx")
  read -r k_max k_mean < <(hausdorff "$in" "$work/$name.k10.stl" "$diagonal")
  read -r m_max m_mean < <(hausdorff "$in" "$work/$name.ml.ply" "$diagonal")
  ratio=$(awk -v a="$k_mean" -v b="$m_mean" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  # The triangles of k10's STL (binary: their count after the 80-byte header).
  k_tris=$(od -An -t u4 -j 80 -N 4 "$work/$name.k10.stl" | tr -d ' ')
  sed "s/value=\"400\" name=\"TargetFaceNum\"/value=\"$k_tris\" name=\"TargetFaceNum\"/" "$work/decimate.mlx" >"$work/decimate-same.mlx"
  meshlabserver -i "$in" -o "$work/$name.ml-same.ply" -s "$work/decimate-same.mlx" >/dev/null 2>&1
  read -r _ s_mean < <(hausdorff "$in" "$work/$name.ml-same.ply" "$diagonal")
  same=$(awk -v a="$k_mean" -v b="$s_mean" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf '%-14s %6d %6s | %8s %8s %6s | %8s %8s | %4d %4d %4d %3s | %4d | %6s %6s | %5d %8s %6s\n' "$name" "$tris" "$closed" \
    "$k_mean" "$m_mean" "$ratio" "$k_max" "$m_max" "$k_open" "$k_more" "$k_against" \
    "$([ "$k_out" -eq 1 ] && echo yes || echo no)" "$dots" "$k10_s" "$ml_s" "$k_tris" "$s_mean" "$same"
  echo "$name $closed $k_mean $m_mean $ratio $k_max $m_max $k_open $k_more $k_against $k_out $dots $k10_s $ml_s $tris $s_mean $same" >>"$work/rows"
done

# spread COLUMN: min / median / max of a column of the rows.
spread() {
  awk -v c="$1" '{ print $c }' "$work/rows" | sort -g | awk '{ v[++n] = $1 } END {
    m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2; printf "%g / %g / %g", v[1], m, v[n] }'
}
echo
echo "Over the ${#names[@]} meshes (min / median / max):"
echo "  k10 mean error, % of diagonal:   $(spread 3)"
echo "  MeshLab mean error:              $(spread 4)"
echo "  k10 / MeshLab mean error:        $(spread 5)    target: median <= 0.8"
echo "  k10 / MeshLab at k10's triangles: $(spread 17)    (like for like, no target)"
echo "  k10 largest error (Hausdorff):   $(spread 6)"
echo "  MeshLab largest error:           $(spread 7)"
echo "  dots used by k10:                $(spread 12)    target: >= 280 where the mesh has more"
echo "  k10 import, s:                   $(spread 13)"
echo "  meshlabserver, s:                $(spread 14)"
awk '$2 == "yes" { closed++; if ($8 + $9 + $10 > 0 || $11 != 1) broken++ }
  { if ($13 >= $14) slower++; if ($12 < 280) few++ }
  END { printf "  closed meshes kept closed:       %d of %d (target: all, 0 open or non-manifold edges)\n", closed - broken, closed
        printf "  meshes with fewer than 280 dots: %d (target: 0)\n", few
        printf "  meshes where k10 is not faster:  %d (target: 0)\n", slower }' "$work/rows"
