// k10's glTF and GLB files for the sample objects, checked by the Khronos glTF validator (no
// error, no warning), and the house against what glTF's own rules and the palette give.
// K10 names the k10 program, OBJECTS the folder of the samples.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import validator from 'gltf-validator';

const k10 = process.env.K10;
const objects = process.env.OBJECTS;
assert.ok(k10 && objects, 'K10 and OBJECTS must be set');

const dir = mkdtempSync(join(tmpdir(), 'k10-gltf-'));
process.on('exit', () => rmSync(dir, { recursive: true, force: true }));

function exportTo(sample, name, extra = []) {
  const out = join(dir, name);
  execFileSync(k10, ['export', join(objects, sample), '-o', out, ...extra], { stdio: 'pipe' });
  return out;
}

async function validate(path) {
  const report = await validator.validateBytes(new Uint8Array(readFileSync(path)), {
    uri: path,
    externalResourceFunction: (uri) => Promise.resolve(new Uint8Array(readFileSync(join(dir, decodeURIComponent(uri))))),
  });
  return report;
}

for (const sample of ['cube.k10', 'house.k10', 'kob.k10', 'ship.k10']) {
  for (const ext of ['gltf', 'glb']) {
    test(`${sample} as .${ext}: no error and no warning from the validator`, async () => {
      const report = await validate(exportTo(sample, `${sample}.${ext}`));
      const shown = JSON.stringify(report.issues.messages.filter((m) => m.severity <= 1), null, 1);
      assert.equal(report.issues.numErrors, 0, shown);
      assert.equal(report.issues.numWarnings, 0, shown);
    });
  }
}

// The glTF's JSON, from a .gltf or the JSON chunk of a .glb.
function gltfJson(path) {
  const bytes = readFileSync(path);
  if (path.endsWith('.gltf')) return JSON.parse(bytes.toString('utf8'));
  assert.equal(bytes.toString('latin1', 0, 4), 'glTF');
  const length = bytes.readUInt32LE(12);
  return JSON.parse(bytes.toString('utf8', 20, 20 + length));
}

// The house's ramps (2, 8, 10) as the palette gives their brightest shade, 8-bit sRGB.
const houseRamps = [
  [235, 69, 69],
  [190, 121, 73],
  [255, 203, 170],
];
const linear = (c) => (c < 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);

for (const ext of ['gltf', 'glb']) {
  test(`the house as .${ext}: one POSITION accessor of 10 for every colour, linear colours in materials only`, () => {
    const gltf = gltfJson(exportTo('house.k10', `shared.${ext}`));
    assert.equal(gltf.asset.version, '2.0');
    assert.equal(gltf.extensionsUsed, undefined);
    assert.equal(gltf.extensionsRequired, undefined);
    assert.equal(gltf.meshes.length, 1);
    const primitives = gltf.meshes[0].primitives;
    assert.equal(primitives.length, 3);
    const positions = new Set(primitives.map((p) => p.attributes.POSITION));
    assert.equal(positions.size, 1);
    const position = gltf.accessors[[...positions][0]];
    assert.equal(position.count, 10);
    assert.deepEqual(position.min, [-120, -80, -90]);
    assert.deepEqual(position.max, [120, 150, 90]);
    for (const p of primitives) {
      assert.deepEqual(Object.keys(p.attributes), ['POSITION']);
      assert.equal(gltf.accessors[p.indices].type, 'SCALAR');
    }
    // 2 quads, 1 quad, 2 pentagons and 2 quads: 4, 2 and 10 triangles.
    assert.deepEqual(primitives.map((p) => gltf.accessors[p.indices].count), [12, 6, 30]);
    primitives.forEach((p, i) => {
      const material = gltf.materials[p.material];
      const factor = material.pbrMetallicRoughness.baseColorFactor;
      houseRamps[i].forEach((level, k) => assert.ok(Math.abs(factor[k] - linear(level / 255)) < 1e-6, `${factor}`));
      assert.equal(factor[3], 1);
      assert.equal(material.pbrMetallicRoughness.metallicFactor, 0);
    });
  });
}

test('--unit cm makes the glTF a hundredth: glTF is in metres', () => {
  const cases = [
    [[], 120],
    [['--unit', 'm'], 120],
    [['--unit', 'cm'], 1.2],
    [['--unit', 'mm'], 0.12],
    [['--scale', '2', '--unit', 'cm'], 2.4],
  ];
  for (const [options, x] of cases) {
    const gltf = gltfJson(exportTo('house.k10', 'unit.gltf', options));
    const position = gltf.accessors[gltf.meshes[0].primitives[0].attributes.POSITION];
    assert.ok(Math.abs(position.max[0] - x) < 1e-6 * x, `${options}: ${position.max}`);
  }
});
