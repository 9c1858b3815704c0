// Imports a mesh for the page, away from its editor, as `k10 import MESH -o OUT` does: assimpjs
// (Assimp as WebAssembly) reads it, the scene is handed over as k10's reader would see it
// (every node's transform applied, the meshes in material order, as Assimp's
// PreTransformVertices leaves them), and the importer (kob-import.js: k10 import's own code)
// fits and writes it. A message {name, out, bytes, companions} is answered with {lines,
// sentence, bytes}: what k10 prints, the sentence of a failure (or ''), and the object's
// bytes (or null); stopped: true when the importer can take no more. Only the dropped file
// is read, and the companions ({name, bytes}: an OBJ's material files or a glTF file's
// buffers, dropped with it).
importScripts('assimpjs.js', 'kob-import.js');

let lines = [], errors = [];
const ready = Promise.all([
  assimpjs(),
  KobImporter({ print: line => lines.push(line), printErr: line => errors.push(line) }),
]);

// A glTF file that names a buffer it was not dropped with, or one outside its own folder, as
// k10 reads only the files beside a mesh.
function namesOtherFiles(name, bytes, companions) {
  let json = null;
  if (/\.gltf$/i.test(name)) {
    json = new TextDecoder().decode(bytes);
  } else if (/\.glb$/i.test(name) && bytes.length >= 20) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const length = view.getUint32(12, true);
    if (view.getUint32(16, true) === 0x4e4f534a) json = new TextDecoder().decode(bytes.subarray(20, 20 + length));
  }
  if (json === null) return false;
  try {
    const buffers = JSON.parse(json).buffers;
    const beside = uri => !/[\\/]/.test(uri) && companions.some(c => c.name === decodeURIComponent(uri));
    return Array.isArray(buffers) && buffers.some(b => typeof b?.uri === 'string' && !b.uri.startsWith('data:') && !beside(b.uri));
  } catch {
    return false;
  }
}

// Assimp's matrices are row-major and in single precision: each product and sum is rounded
// to a float as Assimp's own arithmetic rounds it.
const f = Math.fround;
function times(a, b) {
  const m = new Array(16);
  for (let r = 0; r < 4; r++)
    for (let c = 0; c < 4; c++) {
      let s = f(f(a[4 * r] * b[c]) + f(a[4 * r + 1] * b[4 + c]));
      s = f(s + f(a[4 * r + 2] * b[8 + c]));
      m[4 * r + c] = f(s + f(a[4 * r + 3] * b[12 + c]));
    }
  return m;
}
function moved(m, x, y, z) {
  const row = r => f(f(f(f(m[4 * r] * x) + f(m[4 * r + 1] * y)) + f(m[4 * r + 2] * z)) + m[4 * r + 3]);
  return [row(0), row(1), row(2)];
}

// The material's colour as k10's reader takes it: the diffuse colour, else the base colour;
// none for Assimp's own default material, which it gives faces that come without one.
function materialColour(material) {
  const properties = material?.properties ?? [];
  const get = key => properties.find(p => p.key === key && p.semantic === 0 && p.index === 0);
  if (!material || get('?mat.name')?.value === 'DefaultMaterial') return null;
  const colour = [get('$clr.diffuse'), get('$clr.base')].find(p => Array.isArray(p?.value) && p.value.length >= 3);
  return colour ? colour.value : null;
}

// The scene's meshes, each with the transform of the node that places it, ordered by
// material and then as the nodes come, depth first.
function placedMeshes(scene) {
  const placed = [];
  (function walk(node, parent) {
    const m = parent ? times(parent, node.transformation) : node.transformation;
    for (const i of node.meshes ?? []) placed.push({ mesh: scene.meshes[i], m });
    for (const child of node.children ?? []) walk(child, m);
  })(scene.rootnode, null);
  const materials = scene.materials?.length ?? 0;
  if (placed.some(p => !p.mesh || !(p.mesh.materialindex < materials))) return null;
  const ordered = [];
  for (let material = 0; material < materials; material++)
    for (const p of placed) if (p.mesh.materialindex === material) ordered.push(p);
  return ordered;
}

// assimpjs always has Assimp triangulate the faces, where k10's reader fans each polygon out
// itself. Assimp marks such a mesh as NGON-encoded: the triangles of one polygon come one
// after another and start at the same point, and those of the next start elsewhere. Each
// run becomes its polygon again (its outline, from that point), so that the importer sees
// the file's own faces; a run whose outline is not one loop stays as its triangles.
const kNgonEncoded = 0x10;
function polygonOf(run) {
  const next = new Map();
  for (const t of run)
    for (let k = 0; k < 3; k++) next.set(t[k], [...(next.get(t[k]) ?? []), t[(k + 1) % 3]]);
  const inner = (u, v) => next.get(v)?.includes(u);
  const outline = new Map();
  for (const [u, vs] of next)
    for (const v of vs) {
      if (inner(u, v)) continue;
      if (outline.has(u)) return null;
      outline.set(u, v);
    }
  const polygon = [run[0][0]];
  while (polygon.length <= outline.size) {
    const v = outline.get(polygon[polygon.length - 1]);
    if (v === undefined) return null;
    if (v === polygon[0]) break;
    polygon.push(v);
  }
  return polygon.length === outline.size ? polygon : null;
}
function ngonDecoded(faces) {
  const polygons = [];
  for (let k = 0; k < faces.length;) {
    let end = k + 1;
    if (faces[k].length === 3)
      while (end < faces.length && faces[end].length === 3 && faces[end][0] === faces[k][0]) end++;
    const run = faces.slice(k, end);
    const polygon = run.length > 1 ? polygonOf(run) : null;
    polygons.push(...(polygon ? [polygon] : run));
    k = end;
  }
  return polygons;
}

function copyTo(importer, array) {
  const at = importer._malloc(Math.max(array.byteLength, 4));
  new Uint8Array(importer.HEAPU8.buffer, at, array.byteLength).set(new Uint8Array(array.buffer, array.byteOffset, array.byteLength));
  return at;
}

function handOver(importer, scene, linear) {
  importer._kob_import_begin();
  for (const { mesh, m } of placedMeshes(scene)) {
    const count = mesh.vertices.length / 3;
    const points = new Float32Array(3 * count);
    for (let v = 0; v < count; v++) points.set(moved(m, mesh.vertices[3 * v], mesh.vertices[3 * v + 1], mesh.vertices[3 * v + 2]), 3 * v);
    const colours = mesh.colors?.[0]?.length === 4 * count ? Float32Array.from(mesh.colors[0]) : null;
    const faces = mesh.primitivetypes & kNgonEncoded ? ngonDecoded(mesh.faces ?? []) : mesh.faces ?? [];
    const sizes = Uint32Array.from(faces, face => face.length);
    const indices = Uint32Array.from(faces.flat());
    const colour = materialColour(scene.materials[mesh.materialindex]);
    const held = [points, sizes, indices, ...(colours ? [colours] : [])].map(a => copyTo(importer, a));
    importer._kob_import_mesh(held[0], count, held[1], faces.length, held[2], colours ? held[3] : 0,
                              colour ? 1 : 0, colour?.[0] ?? 0, colour?.[1] ?? 0, colour?.[2] ?? 0, linear ? 1 : 0);
    for (const at of held) importer._free(at);
  }
}

function notReadable(name) {
  const format = /\.([A-Za-z0-9]{1,8})$/.exec(name);
  return `${name}: cannot read it: the file is not a readable ${format ? format[1].toUpperCase() : 'mesh'}.`;
}

function read(ajs, name, bytes, companions) {
  const files = new ajs.FileList();
  files.AddFile(name, bytes);
  for (const companion of companions) files.AddFile(companion.name, companion.bytes);
  const result = ajs.ConvertFileList(files, 'assjson');
  if (!result.IsSuccess() || result.FileCount() === 0) return null;
  try {
    const scene = JSON.parse(new TextDecoder().decode(result.GetFile(0).GetContent()));
    return placedMeshes(scene) ? scene : null;
  } catch {
    return null;
  }
}

onmessage = async event => {
  const { name, out, bytes, companions } = event.data;
  lines = [];
  errors = [];
  try {
    const [ajs, importer] = await ready;
    if (namesOtherFiles(name, bytes, companions ?? [])) {
      postMessage({ lines, bytes: null,
                    sentence: `${name}: cannot read it: it needs another file, and the page reads only the files dropped with it that would lie beside it.` });
      return;
    }
    const scene = read(ajs, name, bytes, companions ?? []);
    if (!scene) {
      postMessage({ lines, bytes: null, sentence: notReadable(name) });
      return;
    }
    handOver(importer, scene, /\.(gltf|glb)$/i.test(name));
    const status = importer.ccall('kob_import_run', 'number', ['string', 'string'], [name, out]);
    const written = status === 0 ? importer.FS.readFile('/import/' + out) : null;
    postMessage({ lines, bytes: written, sentence: errors.join(' ') }, written ? [written.buffer] : []);
  } catch (error) {
    postMessage({ lines, bytes: null, stopped: true,
                  sentence: `${name}: cannot import it: the importer stopped (${String(error?.message ?? error).slice(0, 80)}).` });
  }
};
