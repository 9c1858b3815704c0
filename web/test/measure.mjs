// Figures for the web page, each beside its target, from one run: the size of the served
// folder, the time from navigation to the first frame, and the CPU (all of headless
// Chromium's processes) with the intro spinning and with a still picture, each above an
// empty page that only runs requestAnimationFrame, and desktop kob with its X server (Xvfb)
// for the same spinning intro; the spinning page's figure is split by kind of Chromium process,
// and beside it stand the floors of any page that shows a new picture each frame. Every CPU
// figure is min/median/max of 5 rounds. Run by `make bench-web`.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync, spawn } from 'node:child_process';
import { serve, launch } from './page.mjs';

const webDir = path.resolve(process.env.KOB_WEB_DIR || '../../build-web');
const kob = path.resolve(process.env.KOB_NATIVE || '../../build/kob');
const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const objects = path.join(repo, 'objects');
const seconds = +(process.env.SECONDS_SAMPLED || 5);
const rounds = 5;
const hz = +execFileSync('getconf', ['CLK_TCK']).toString();
const sleep = ms => new Promise(r => setTimeout(r, ms));

let raw = 0, gz = 0;
for (const f of fs.readdirSync(webDir).sort()) {
  const data = fs.readFileSync(path.join(webDir, f));
  const packed = zlib.gzipSync(data, { level: 9 }).length;
  raw += data.length;
  gz += packed;
  console.log(`size ${f}: ${data.length} bytes, ${packed} gzip`);
}
console.log(`size of the served folder: ${raw} bytes, ${gz} gzip`);

// CPU ticks of each of a process and its descendants.
function childrenOf(pid) {
  try {
    return execFileSync('ps', ['-o', 'pid=', '--ppid', String(pid)]).toString().trim().split(/\s+/).filter(Boolean);
  } catch {
    return [];    // ps fails when there are none
  }
}

function processTree(pid) {
  return [pid, ...childrenOf(pid).flatMap(c => processTree(+c))];
}

function ownTicks(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return +stat[11] + +stat[12];
  } catch {
    return 0;     // ended meanwhile
  }
}

// Chromium's kind of process: browser, renderer, gpu-process (the display compositor, which
// draws every frame in software here), utility... Chromium rewrites its command line as one
// string, so the flags are split at spaces.
function kindOf(pid) {
  try {
    const type = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/).find(a => a.startsWith('--type='));
    return type ? type.slice(7) : 'browser';
  } catch {
    return 'ended';
  }
}

// Percent of a core that the processes and their descendants use over the sampled seconds,
// in all and by kind of process.
async function cpu(pids) {
  const before = new Map(pids.flatMap(processTree).map(p => [p, ownTicks(p)]));
  await sleep(seconds * 1000);
  const byKind = {};
  let total = 0;
  for (const p of pids.flatMap(processTree)) {
    const share = 100 * (ownTicks(p) - (before.get(p) ?? 0)) / hz / seconds;
    byKind[kindOf(p)] = (byKind[kindOf(p)] ?? 0) + share;
    total += share;
  }
  return { total, byKind };
}

const spread = values => {
  const v = [...values].sort((a, b) => a - b);
  return { min: v[0], median: v[Math.floor(v.length / 2)], max: v[v.length - 1] };
};
const show = (s, digits = 1, unit = '') =>
  `min ${s.min.toFixed(digits)}${unit}, median ${s.median.toFixed(digits)}${unit}, max ${s.max.toFixed(digits)}${unit}`;

// The control: a page that does nothing but ask for animation frames. Beside it, the floors
// of any page that shows a new picture every frame, each putting on every animation frame and
// doing nothing else. On a 320x240 canvas scaled 3x as the page's: 40 whole rows; one pixel
// (the least a new picture costs); and the intro's box (190x150 pixels) from a worker's
// OffscreenCanvas, whose frames reach the compositor without the page's main thread. Then two
// floors of the whole program in a worker, the main thread idle: on a 960x720 canvas at its
// CSS size, so the compositor does not scale it, the worker expands the intro's box 3x itself
// and puts it 1:1; the second also converts the box's 8-bit indices through a 256-entry
// colour table first, as the program does every frame.
const controlDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kob-control-'));
const scaledCanvas = '<!doctype html><canvas id="c" width="320" height="240" style="width: 960px; image-rendering: pixelated"></canvas>';
const fullCanvas = '<!doctype html><canvas id="c" width="960" height="720" style="width: 960px; height: 720px"></canvas>';
fs.writeFileSync(path.join(controlDir, 'index.html'),
  '<!doctype html><canvas width="320" height="240"></canvas>' +
  '<script>function frame() { requestAnimationFrame(frame); } requestAnimationFrame(frame);</script>');
const putting = (w, h, y) => `const img = new ImageData(${w}, ${h}); let t = 0;` +
  `function frame() { requestAnimationFrame(frame); img.data.fill(t++ & 255); ctx.putImageData(img, 20 + (t & 7), ${y}); }` +
  'requestAnimationFrame(frame);';
// A page whose canvas a worker draws on, on the worker's own animation frames, with `body`
// run in the worker once it holds the canvas's context as ctx.
const workerPage = (canvas, body) => canvas + '<script>const off = c.transferControlToOffscreen();' +
  'const worker = new Worker(URL.createObjectURL(new Blob([' +
  JSON.stringify(`onmessage = e => { const ctx = e.data.getContext("2d", { alpha: false }); ${body} };`) +
  ']))); worker.postMessage(off, [off]);</script>';
// Worker code that puts the intro's box, expanded 3x (nearest), 1:1 each frame; fillBox(t)
// makes the 190x150 RGBA words of frame t in box first.
const expanding = fillBox => 'const bw = 190, bh = 150, w = 3 * bw; const box = new Uint32Array(bw * bh);' +
  'const img = new ImageData(w, 3 * bh); const out = new Uint32Array(img.data.buffer); let t = 0;' +
  `${fillBox}` +
  'function frame() { requestAnimationFrame(frame); fillBox(t++);' +
  '  for (let y = 0, o = 0; y < bh; y++) {' +
  '    const row = o;' +
  '    for (let i = y * bw, end = i + bw; i < end; i++) { const p = box[i]; out[o] = p; out[o + 1] = p; out[o + 2] = p; o += 3; }' +
  '    out.copyWithin(o, row, row + w); o += w; out.copyWithin(o, row, row + w); o += w;' +
  '  }' +
  '  ctx.putImageData(img, 3 * (20 + (t & 7)), 30); }' +
  'requestAnimationFrame(frame);';
// The program's conversion: the colour table made anew (it changes each frame here, so each
// picture is new) and every index of the box looked up in it.
const converting = 'const indices = new Uint8Array(bw * bh); const colours = new Uint32Array(256);' +
  'for (let i = 0; i < indices.length; i++) indices[i] = ((i % bw) ^ (i / bw)) & 255;' +
  'function fillBox(t) {' +
  '  for (let i = 0; i < 256; i++) colours[i] = (0xff000000 | (((i + t) & 255) * 0x010101)) >>> 0;' +
  '  for (let i = 0; i < box.length; i++) box[i] = colours[indices[i]];' +
  '}';
fs.writeFileSync(path.join(controlDir, 'floor.html'),
  scaledCanvas + `<script>const ctx = c.getContext("2d", { alpha: false }); ${putting(320, 40, 100).replace('20 + (t & 7)', '0')}</script>`);
fs.writeFileSync(path.join(controlDir, 'pixel.html'),
  scaledCanvas + `<script>const ctx = c.getContext("2d", { alpha: false }); ${putting(1, 1, 100)}</script>`);
fs.writeFileSync(path.join(controlDir, 'worker.html'), workerPage(scaledCanvas, putting(190, 150, 10)));
fs.writeFileSync(path.join(controlDir, 'worker960.html'),
  workerPage(fullCanvas, expanding('function fillBox(t) { box.fill((t & 255) * 0x01010101); }')));
fs.writeFileSync(path.join(controlDir, 'converting960.html'), workerPage(fullCanvas, expanding(converting)));

const server = await serve(webDir);
const controlServer = await serve(controlDir);
const kobUrl = `http://127.0.0.1:${server.address().port}/kob.html`;

// CPU of a fresh headless Chromium on url, after prepare(page) and a moment to settle.
async function browserCpu(url, prepare = async () => {}) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await prepare(page);
    await sleep(1500);
    return await cpu([browser.process().pid]);
  } finally {
    await browser.close();
    fs.rmSync(browser.userDataDir, { recursive: true, force: true });
  }
}

const started = page => page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000, polling: 50 });
const still = async page => {
  await started(page);
  await page.focus('#kob-canvas');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => Module._kob_idle_waits() > 0, { timeout: 20000, polling: 50 });
};

// An Xvfb of its own on the first free display of BENCH_DISPLAYS, started as the other
// benchmark scripts start theirs: its display and pid.
function startXvfb() {
  const out = execFileSync('bash', ['-c', '. "$1"; start_xvfb -screen 0 1280x1024x24 -nolisten tcp -noreset; echo "$display $xvfb"',
                                    'measure.mjs', path.join(repo, 'bench/free_display.sh')], { encoding: 'utf8' });
  const [display, pid] = out.trim().split(' ').map(Number);
  return { display, pid };
}

// Desktop kob on its own Xvfb, in a folder holding the samples, so the intro spins kob.k10.
async function desktopCpu() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kob-bench-'));
  for (const f of fs.readdirSync(objects)) if (/\.k10$/i.test(f)) fs.copyFileSync(path.join(objects, f), path.join(home, f));
  const xvfb = startXvfb(), display = xvfb.display;
  let editor;
  try {
    editor = spawn(kob, [], {
      cwd: home, stdio: 'ignore',
      env: { ...process.env, HOME: home, DISPLAY: `:${display}`, SDL_AUDIODRIVER: 'dummy', XDG_CONFIG_HOME: home },
    });
    await sleep(2000);
    return await cpu([editor.pid, xvfb.pid]);
  } finally {
    editor?.kill();
    process.kill(xvfb.pid);
    await sleep(300);
    fs.rmSync(home, { recursive: true, force: true });
  }
}

const control = [], floor = [], pixel = [], worker = [], worker960 = [], converting960 = [], spinning = [], resting = [], desktop = [], starts = [];
const controlUrl = name => `http://127.0.0.1:${controlServer.address().port}/${name}`;
for (let round = 0; round < rounds; round++) {
  control.push(await browserCpu(controlUrl('index.html')));
  floor.push(await browserCpu(controlUrl('floor.html')));
  pixel.push(await browserCpu(controlUrl('pixel.html')));
  worker.push(await browserCpu(controlUrl('worker.html')));
  worker960.push(await browserCpu(controlUrl('worker960.html')));
  converting960.push(await browserCpu(controlUrl('converting960.html')));
  spinning.push(await browserCpu(kobUrl, async page => {
    await started(page);
    starts.push(await page.evaluate(() => Module.kobFirstFrame));
  }));
  resting.push(await browserCpu(kobUrl, still));
  desktop.push((await desktopCpu()).total);
}
server.close();
controlServer.close();
fs.rmSync(controlDir, { recursive: true, force: true });

const totals = runs => runs.map(r => r.total);
const above = runs => runs.map((r, i) => r.total - control[i].total);
const kindAbove = (runs, kind) => runs.map((r, i) => (r.byKind[kind] ?? 0) - (control[i].byKind[kind] ?? 0));
const spinAbove = spread(above(spinning)), stillAbove = spread(above(resting)), desk = spread(desktop);
const first = spread(starts);
const verdict = ok => (ok ? 'met' : 'NOT met');
const spinTarget = 1.5 * desk.median;
const againstSpinTarget = s => `target <= ${spinTarget.toFixed(1)}: ${verdict(s.median <= spinTarget)} (median)`;
console.log(`CPU, % of a core over ${seconds} s, ${rounds} rounds:`);
console.log(`  empty requestAnimationFrame page (control): ${show(spread(totals(control)))}`);
console.log(`  a canvas putting 40 rows each frame (floor): ${show(spread(totals(floor)))}`);
console.log(`  a canvas putting 1 pixel each frame:        ${show(spread(totals(pixel)))}`);
console.log(`  a worker's canvas putting a 190x150 box:    ${show(spread(totals(worker)))}`);
console.log(`  a worker's 960x720 canvas, box expanded 3x: ${show(spread(totals(worker960)))}`);
console.log(`  the same, converting through colours first: ${show(spread(totals(converting960)))}`);
console.log(`  page with the intro spinning:               ${show(spread(totals(spinning)))}`);
console.log(`  page with a still picture:                  ${show(spread(totals(resting)))}`);
console.log(`  desktop kob + Xvfb, intro spinning:         ${show(desk)}`);
console.log(`spinning intro, page above the control: ${show(spinAbove)} points; ` +
            `target <= 1.5 x desktop kob + X = ${spinTarget.toFixed(1)}: ${verdict(spinAbove.median <= spinTarget)} (medians)`);
for (const kind of ['renderer', 'gpu-process', 'browser'])
  console.log(`  of which ${kind.padEnd(11)} ${show(spread(kindAbove(spinning, kind)))} points`);
console.log(`floors above the control (what any page with a new picture each frame costs here), beside the spinning target:`);
const floors = [
  ['40 rows a frame:', floor],
  ['1 pixel a frame:', pixel],
  ["a worker's 190x150 box, scaled 3x by CSS:", worker],
  ["a worker's 960x720 canvas, box expanded 3x in JS:", worker960],
  ['the same, converting through colours first:', converting960],
];
for (const [name, runs] of floors) {
  const s = spread(above(runs));
  const kinds = ['renderer', 'gpu-process'].map(k => `${k} ${spread(kindAbove(runs, k)).median.toFixed(1)}`).join(', ');
  console.log(`  ${name.padEnd(50)} ${show(s)} points (medians: ${kinds}); ${againstSpinTarget(s)}`);
}
console.log(`still picture, page above the control: ${show(stillAbove)} points; target <= 0.5: ${verdict(stillAbove.median <= 0.5)} (median)`);
console.log(`navigation to first frame: ${show(first, 0, ' ms')}; target <= 300 ms: ${verdict(first.median <= 300)} (median)`);
