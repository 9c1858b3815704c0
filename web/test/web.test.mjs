// The web page in a real headless Chromium, driven with real key presses, against the same
// key script run on the headless machine by kob_replay.
import { test as nodeTest, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve, launch } from './page.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const webDir = path.resolve(process.env.KOB_WEB_DIR || path.join(root, 'build-web'));
const replay = path.resolve(process.env.KOB_REPLAY || path.join(root, 'build/kob_replay'));
const k10 = path.join(path.dirname(replay), 'k10');
const samples = path.join(root, 'objects');

// A user's key: what the test presses in the browser, and the bytes DOS would deliver.
const key = (press, bytes, options = {}) => ({ press, bytes, options });
const text = s => ({ type: s, bytes: s });
const enter = key('Enter', '\r');
const space = key('Space', ' ');
// A keypad digit with NumLock on: the browser then names the digit as the key.
const pad = d => ({ keypad: String(d), bytes: String(d) });

const start = [space];
const options = [text('o'), text('yyyyyn')];          // dots and numbers on, coarse, no mouse
const twoDots = [text('c'), pad(6), pad(6), pad(6), pad(6), text('c'), pad(8), pad(8), pad(8)];
const polygon = [text('Cy3'), enter, text('0'), enter, text('1'), enter, text('2'), enter, text('5'), enter];

let server, browser, base;
// Every folder the tests make under the temporary folder ($TMPDIR, else /tmp), removed at the end.
const folders = [];
function scratchFolder(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  folders.push(dir);
  return dir;
}

before(async () => {
  server = await serve(webDir);
  browser = await launch();
  base = `http://127.0.0.1:${server.address().port}/kob.html`;
});

after(async () => {
  await browser?.close();
  server?.close();
  if (browser?.userDataDir) fs.rmSync(browser.userDataDir, { recursive: true, force: true });
  for (const dir of folders) fs.rmSync(dir, { recursive: true, force: true });
});

// A test that fails leaves its pages open, and a page left open holds the folder: every later
// page would wait for it. So each test closes what it left, passed or failed.
function test(name, body) {
  return nodeTest(name, async t => {
    try {
      await body(t);
    } finally {
      for (const page of await browser.pages()) if (!page.isClosed() && page.url() !== 'about:blank') await page.close();
    }
  });
}

async function open(page) {
  await page.goto(base);
  await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  await page.focus('#kob-canvas');
}

// Headless Chromium keeps NumLock off, so a keypad digit is sent as the keyboard sends it
// with NumLock on: the digit as its key and its text.
async function pressKeypad(page, digit) {
  page.kobCdp ??= await page.createCDPSession();
  const event = { key: digit, code: 'Numpad' + digit, windowsVirtualKeyCode: 96 + +digit, location: 3, isKeypad: true };
  await page.kobCdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: digit, ...event });
  await page.kobCdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
}

async function send(page, keys) {
  for (const k of keys) {
    if (k.type !== undefined) await page.keyboard.type(k.type);
    else if (k.keypad !== undefined) await pressKeypad(page, k.keypad);
    else await page.keyboard.press(k.press, k.options);
  }
}

// A link opened in a page changes its fragment first, and the page reloads itself after: the
// document to wait for is the one that comes next, not the one given the link.
async function openLinkInPage(page, link) {
  await page.evaluate(hash => { window.kobGivenTheLink = true; location.hash = hash; }, link.slice(base.length));
  await page.waitForFunction(() => !window.kobGivenTheLink && Module.kobFrames > 0, { timeout: 20000 });
}

// Waits until the program has read every key and the canvas stayed the same for a while.
async function settled(page) {
  await page.waitForFunction(() => Module._kob_keys_waiting() === 0, { timeout: 20000 });
  let last = null;
  const end = Date.now() + 20000;
  for (let still = 0; still < 10;) {
    assert.ok(Date.now() < end, 'the canvas never settled');
    await page.evaluate(() => new Promise(r => requestAnimationFrame(() => r())));
    const frames = await page.evaluate(() => Module.kobFrames);
    still = frames === last ? still + 1 : 0;
    last = frames;
  }
}

async function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('kob-canvas');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 4) s += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return { width: c.width, height: c.height, rgb: btoa(s) };
  });
}

function readPpm(file) {
  const buf = fs.readFileSync(file);
  const header = buf.subarray(0, 20).toString('latin1').match(/^P6\n(\d+) (\d+)\n255\n/);
  return { width: +header[1], height: +header[2], rgb: buf.subarray(header[0].length) };
}

function workFolder(files = samples) {
  const dir = scratchFolder('kob-web-');
  for (const f of fs.readdirSync(files)) if (/\.k10$/i.test(f)) fs.copyFileSync(path.join(files, f), path.join(dir, f));
  return dir;
}

// The headless machine's picture after the same keys, in a folder holding the samples.
function desktopPicture(keys, folder = workFolder()) {
  const script = path.join(folder, '.keys');
  fs.writeFileSync(script, Buffer.from(keys.map(k => k.bytes).join(''), 'latin1'));
  const out = path.join(folder, '.picture.ppm');
  execFileSync(replay, [folder, script, out]);
  const pictures = [readPpm(out)];
  if (fs.existsSync(out + '.cursor.ppm')) pictures.push(readPpm(out + '.cursor.ppm'));
  const dots = fs.readFileSync(out + '.dots', 'utf8').trim().split('\n').map(l => l.split(' ').map(Number));
  return { pictures, folder, dots };
}

function assertSamePicture(shown, keys, folder) {
  const { pictures } = desktopPicture(keys, folder);
  const rgb = Buffer.from(shown.rgb, 'base64');
  // A text screen may be caught with its blinking cursor on or off.
  const same = pictures.some(p => p.width === shown.width && p.height === shown.height && p.rgb.equals(rgb));
  if (!same) {
    const p = pictures[0];
    let differ = 0;
    if (p.width === shown.width) for (let i = 0; i < rgb.length; i++) if (rgb[i] !== p.rgb[i]) differ++;
    assert.fail(`the page shows ${shown.width}x${shown.height}, the desktop ${p.width}x${p.height}; ${differ} bytes differ`);
  }
}

test('the page shows what the desktop shows for the same keys', async t => {
  const page = await browser.newPage();
  await open(page);
  const cases = [
    ['start screen', start],
    ['help', [text('?')]],
    ['back from help, options set', [space, space, space, ...options]],
    ['two dots made and moved', twoDots],
    ['a polygon typed', polygon],
    ['wireframe view', [text('mw')]],
    ['dot view', [text('md')]],
    ['polygon view from above', [text('mp'), text('va')]],
  ];
  const sent = [];
  for (const [name, keys] of cases) {
    await t.test(name, async () => {
      await send(page, keys);
      sent.push(...keys);
      await settled(page);
      assertSamePicture(await canvasPixels(page), sent);
    });
  }
  await page.close();
});

test('vertices clicked with the mouse make the polygon that typed numbers make', async () => {
  const page = await browser.newPage();
  await open(page);
  const byMouse = [...start, text('o'), text('yyyyyy'), ...twoDots, text('Cy3'), enter];
  await send(page, byMouse);
  await settled(page);
  const typed = [...start, ...options, ...twoDots, ...polygon];
  const { dots } = desktopPicture(typed);
  // The pick's cursor starts at the page's corner; the page is shown at 3x, so three CSS
  // pixels of motion are one page pixel.
  const corner = { x: 20, y: 20 };
  await page.mouse.move(corner.x, corner.y);
  for (const [sx, sy] of dots) {
    await page.mouse.move(corner.x + 3 * sx, corner.y + 3 * sy, { steps: 8 });
    await page.mouse.down();
    await page.mouse.up();
    await settled(page);
  }
  await send(page, [text('5'), enter]);
  await settled(page);
  assertSamePicture(await canvasPixels(page), typed);
  await page.close();
});

test('an object saved in the page survives a reload, byte for byte as on the desktop', async () => {
  const page = await browser.newPage();
  await open(page);
  const save = [...start, ...twoDots, ...options, ...polygon, text('fs'), text('tri.k10'), enter, space];
  await send(page, [...start, ...twoDots]);
  await settled(page);
  assert.equal(await page.title(), 'KOB');  // changed, but no file of its own yet
  await send(page, save.slice(start.length + twoDots.length));
  await settled(page);
  assert.equal(await page.title(), 'KOB - tri.k10');
  const desktop = desktopPicture(save).folder;
  const expected = fs.readFileSync(path.join(desktop, 'tri.k10'));

  await page.reload();
  await page.waitForFunction(() => Module.kobFrames > 0);
  await page.focus('#kob-canvas');
  const stored = await page.evaluate(() => Array.from(FS.readFile('/kob/tri.k10')));
  assert.deepEqual(Buffer.from(stored), expected);

  const load = [...start, text('fl'), text('tri.k10'), enter, space];
  await send(page, load);
  await settled(page);
  assert.equal(await page.title(), 'KOB - tri.k10');
  assertSamePicture(await canvasPixels(page), load, desktop);
  await page.close();
});

test('a second page waits for the folder until the first is closed, then finds what it stored', async () => {
  const first = await browser.newPage();
  await open(first);
  const house = [...fs.readFileSync(path.join(samples, 'house.k10'))];
  // A file the first page stores, and the autosave of a page that has ended, named by 42: the
  // process id the browser's runtime gives every page, so never a page's own number.
  assert.equal(await first.evaluate(async bytes => {
    FS.writeFile('/kob/from the first page.k10', Uint8Array.from(bytes));
    FS.mkdirTree('/kob/.state/kob', 0o700);  // as the editor makes it: its own alone
    FS.writeFile('/kob/.state/kob/autosave-42.k10', Uint8Array.from(bytes));
    return Module.kobSyncFolder(false);
  }, house), '');
  const before = await first.evaluate(() => FS.readdir('/kob/.state/kob'));

  const second = await browser.newPage();
  await second.goto(base);
  await second.waitForFunction(() => Module.kobWaitingForFolder === true, { timeout: 20000 });
  assert.match(await second.$eval('#kob-status', s => s.textContent), /open in another tab/);
  await new Promise(r => setTimeout(r, 500));
  assert.equal(await second.evaluate(() => Module.kobFrames), 0, 'the second page started beside the first');

  await first.close();
  await second.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  await second.focus('#kob-canvas');
  await send(second, start);  // the editor looks for ended pages' autosaves after the intro
  await settled(second);
  const seen = await second.evaluate(() => ({
    files: FS.readdir('/kob'),
    state: FS.readdir('/kob/.state/kob'),
    status: document.getElementById('kob-status').textContent,
  }));
  assert.ok(seen.files.includes('from the first page.k10'));
  assert.equal(seen.status, '');
  // That autosave's page no longer runs: it is kept as a recovery copy, as on the desktop.
  assert.ok(!seen.state.includes('autosave-42.k10'));
  const copies = seen.state.filter(n => n.startsWith('unsaved-') && !before.includes(n));
  assert.equal(copies.length, 1);
  const copy = await second.evaluate(name => Array.from(FS.readFile('/kob/.state/kob/' + name)), copies[0]);
  assert.deepEqual(copy, house);
  await second.evaluate(async name => {
    FS.unlink('/kob/from the first page.k10');
    FS.unlink('/kob/.state/kob/' + name);
    await Module.kobSyncFolder(false);
  }, copies[0]);
  await second.close();
});

// Until it holds the folder the page's program does not run: what is typed or clicked then
// must not act once it starts, and files given to it must not be lost.
test('a waiting page keeps no keys and gives no link, and the files given to it join the folder as it starts', async () => {
  const first = await browser.newPage();
  await open(first);
  const second = await browser.newPage();
  await second.goto(base);
  await second.waitForFunction(() => Module.kobWaitingForFolder === true, { timeout: 20000 });
  const waiting = await second.$eval('#kob-status', s => s.textContent);
  // Typed blind, these would quit the editor as it starts.
  await second.focus('#kob-canvas');
  await send(second, [space, text('fq')]);
  await second.click('#kob-link');
  assert.equal(await second.$eval('#kob-status', s => s.textContent), waiting);

  const house = fs.readFileSync(path.join(samples, 'house.k10'));
  const cube = fs.readFileSync(path.join(samples, 'cube.k10'));
  await second.evaluate(bytes => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], 'dropped while waiting.k10'));
    document.getElementById('kob-canvas').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
  }, Array.from(house));
  const chosen = path.join(scratchFolder('kob-chosen-'), 'chosen while waiting.k10');
  fs.writeFileSync(chosen, cube);
  await (await second.$('#kob-open')).uploadFile(chosen);
  await second.waitForFunction(() => /chosen while waiting/.test(document.getElementById('kob-status').textContent));
  const said = await second.$eval('#kob-status', s => s.textContent);
  assert.ok(said.startsWith(waiting), said);
  assert.match(said, /dropped while waiting\.k10, chosen while waiting\.k10: put in the folder when it starts\.$/);

  await first.close();
  await second.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  assert.equal(await second.$eval('#kob-status', s => s.textContent),
               'dropped while waiting.k10 is in the folder. chosen while waiting.k10 is in the folder.');
  await second.focus('#kob-canvas');
  await send(second, start);
  await settled(second);
  const stored = await second.evaluate(() => ['dropped while waiting.k10', 'chosen while waiting.k10']
    .map(n => Array.from(FS.readFile('/kob/' + n))));
  assert.deepEqual(stored.map(b => Buffer.from(b)), [house, cube]);
  assert.equal(await second.$eval('#kob-restart', b => getComputedStyle(b).display), 'none');
  assert.equal(await second.$eval('#kob-link', b => b.disabled), false);
  await second.evaluate(async () => {
    FS.unlink('/kob/dropped while waiting.k10');
    FS.unlink('/kob/chosen while waiting.k10');
    await Module.kobSyncFolder(false);
  });
  await second.close();
});

// A reload ends the holding page before its next document asks for the folder: that one
// takes it back from the page that waits, and the other page still waits.
test('a page reloaded while another waits keeps the folder', async t => {
  const cube = fs.readFileSync(path.join(samples, 'cube.k10'));
  const ways = [
    ['reloaded', page => page.reload()],
    ['a link opened in it, whose object it shows', page => openLinkInPage(page, linkTo(cube))],
  ];
  const first = await browser.newPage();
  await open(first);
  const second = await browser.newPage();
  await second.goto(base);
  await second.waitForFunction(() => Module.kobWaitingForFolder === true, { timeout: 20000 });
  await first.bringToFront();  // a tab in the background draws no frames
  for (const [what, reload] of ways) {
    await t.test(what, async () => {
      await reload(first);
      await first.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
      // Past the grace in which the second page would start.
      await new Promise(r => setTimeout(r, 1500));
      assert.deepEqual(await second.evaluate(() => [Module.kobWaitingForFolder, Module.kobFrames]), [true, 0]);
    });
  }
  await first.focus('#kob-canvas');
  await send(first, start);
  await settled(first);
  assert.deepEqual(Buffer.from(await objectBytes(first)), cube);
  await first.close();
  await second.bringToFront();
  await second.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  await second.close();
});

test('an uploaded file loads, and its download link gives the same bytes back', async () => {
  const page = await browser.newPage();
  await open(page);
  const upload = path.join(workFolder(), 'House Copy.k10');
  fs.copyFileSync(path.join(samples, 'house.k10'), upload);
  const input = await page.$('#kob-open');
  await input.uploadFile(upload);
  await page.waitForFunction(() => FS.analyzePath('/kob/House Copy.k10').exists);

  const load = [...start, text('fl'), text('House Copy.k10'), enter, space];
  await send(page, load);
  await settled(page);
  assertSamePicture(await canvasPixels(page), load, path.dirname(upload));

  const downloads = scratchFolder('kob-download-');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.waitForSelector('#kob-files a[download="House Copy.k10"]');
  // Chosen again with the same bytes, it is the same file: no copy is kept.
  await page.evaluate(() => { document.getElementById('kob-status').textContent = ''; });
  await input.uploadFile(upload);
  await page.waitForFunction(() => document.getElementById('kob-status').textContent !== '');
  assert.equal(await page.$eval('#kob-status', s => s.textContent), 'House Copy.k10 is in the folder.');
  assert.deepEqual(await page.evaluate(() => FS.readdir('/kob').filter(n => n.startsWith('House'))), ['House Copy.k10']);
  await page.click('#kob-files a[download="House Copy.k10"]');
  const file = path.join(downloads, 'House Copy.k10');
  for (let i = 0; i < 100 && !fs.existsSync(file); i++) await new Promise(r => setTimeout(r, 50));
  assert.deepEqual(fs.readFileSync(file), fs.readFileSync(upload));
  // The keys go back to the editor after the click.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'kob-canvas');
  await page.close();
});

test('the shell says it is not there, and quitting offers to start again', async () => {
  const page = await browser.newPage();
  await open(page);
  await send(page, [...start, text('fd')]);
  await settled(page);
  const shown = await page.evaluate(() => document.getElementById('kob-canvas').width);
  assert.equal(shown, 720);
  await send(page, [space, text('fq')]);
  await page.waitForSelector('#kob-restart', { visible: true, timeout: 20000 });
  await page.close();
});

// The page's clock and animation frames, driven by the test: display frames at a chosen
// rate, each one advancing performance.now() by its period. Installed before the page runs.
function driveDisplay() {
  let now = 0;
  const waiting = [];
  performance.now = () => now;
  window.requestAnimationFrame = callback => waiting.push(callback);
  // Shows frames display frames at hz; gives how many frames the machine ran on each.
  window.kobShowDisplayFrames = async (hz, frames) => {
    const ran = [];
    for (let i = 0; i < frames; i++) {
      now += 1000 / hz;
      const before = Module._kob_frames_run();
      for (const callback of waiting.splice(0)) callback(now);
      // The program runs on from the resolved frame until it waits again.
      await new Promise(resolve => setTimeout(resolve, 0));
      ran.push(Module._kob_frames_run() - before);
    }
    return ran;
  };
}

test('the intro spins at the machine\'s 60 frames a second whatever the display\'s rate', async t => {
  // Per display frame: at 30 Hz two of the machine's frames, at 60 Hz one, at 144 Hz none or one.
  const cases = [[30, [2]], [60, [1]], [144, [0, 1]], [75, [0, 1]], [120, [0, 1]]];
  for (const [hz, each] of cases) {
    await t.test(`${hz} Hz`, async () => {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(driveDisplay);
      await page.goto(base);
      await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000, polling: 20 });
      const ran = await page.evaluate(hz => kobShowDisplayFrames(hz, 3 * hz), hz);
      const total = ran.reduce((a, b) => a + b, 0);
      assert.ok(Math.abs(total - 180) <= 1, `${total} frames of the machine in 3 s of display frames at ${hz} Hz`);
      assert.ok(ran.slice(1).every(n => each.includes(n)), `frames per display frame at ${hz} Hz: ${ran.join(' ')}`);
      await page.close();
    });
  }
});

test('a still picture asks for no animation frames until a key sets it moving', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const request = window.requestAnimationFrame.bind(window);
    window.kobFrameRequests = 0;
    window.requestAnimationFrame = callback => { window.kobFrameRequests++; return request(callback); };
  });
  await open(page);
  await send(page, start);
  // Polled on a timer: polling on animation frames would ask for them itself.
  const poll = { timeout: 20000, polling: 20 };
  await page.waitForFunction(() => Module._kob_keys_waiting() === 0 && Module._kob_idle_waits() > 0, poll);
  const still = await page.evaluate(() => ({ requests: kobFrameRequests, idle: Module._kob_idle_waits() }));
  // Three idle waits in a row, each ended by its timer, with no frame asked for between.
  await page.waitForFunction(idle => Module._kob_idle_waits() >= idle + 3, poll, still.idle);
  assert.equal(await page.evaluate(() => kobFrameRequests), still.requests);
  // A key that starts the object spinning brings the frames back, and keeps them coming.
  await send(page, [text('x')]);
  await page.waitForFunction(requests => kobFrameRequests > requests + 30, poll, still.requests);
  await page.close();
});

// With the page's own server stopped, a reload starts the page and a mesh dropped on it
// imports: the worker has stored the page and its importer.
async function importsOffline(page, server) {
  await new Promise(resolve => { server.close(resolve); server.closeAllConnections(); });
  await page.reload();
  await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  const { files, out } = desktopImport('cube.k10', 'offline.obj');
  assert.match(await dropFiles(page, files), new RegExp(`${out} is in the folder`));
}

test('the page installs as an app and starts again with no network', async () => {
  const own = await serve(webDir);
  const page = await browser.newPage();
  // Another page of the same site has a store of its own, which the page's worker leaves be.
  await page.goto(`http://127.0.0.1:${own.address().port}/icon.svg`);
  await page.evaluate(() => caches.open('another-page').then(store => store.put('/theirs', new Response('theirs'))));
  await page.goto(`http://127.0.0.1:${own.address().port}/kob.html`);
  await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  assert.ok((await page.evaluate(() => caches.keys())).includes('another-page'));
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  // The importer is stored too, after the page's own files, so that a mesh imports offline.
  await page.waitForFunction(async () => {
    for (const key of await caches.keys()) {
      const store = await caches.open(key);
      if (await store.match('kob-import.wasm') && await store.match('assimpjs.wasm')) return true;
    }
    return false;
  }, { timeout: 30000 });
  await importsOffline(page, own);
  await page.close();
});

// The names of the importer's files the page's worker has stored.
const kImporterFiles = ['importer-worker.js', 'kob-import.js', 'kob-import.wasm', 'assimpjs.js', 'assimpjs.wasm'];
const storedImporter = page => page.evaluate(async files => {
  const stored = [];
  for (const key of (await caches.keys()).filter(k => k.startsWith('kob-')))
    for (const f of files) if (await (await caches.open(key)).match(f)) stored.push(f);
  return stored;
}, kImporterFiles);

test('a first visit cut short keeps the importer files it got, and the next one stores the rest', async () => {
  // The first visit gets 256 KiB of each importer file: all of the small ones, a part of
  // assimpjs.wasm (4 MB).
  let cutShort = true;
  const asked = {};
  const own = await serve(webDir, name => {
    if (!kImporterFiles.includes(name)) return undefined;
    asked[name] = (asked[name] ?? 0) + 1;
    return cutShort ? 256 * 1024 : undefined;
  });
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${own.address().port}/kob.html`);
  await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  const small = kImporterFiles.filter(f => f !== 'assimpjs.wasm');
  for (let i = 0; i < 100 && !(asked['assimpjs.wasm'] && (await storedImporter(page)).length === small.length); i++)
    await new Promise(r => setTimeout(r, 100));
  assert.deepEqual(await storedImporter(page), small);

  cutShort = false;
  await page.reload();
  for (let i = 0; i < 100 && (await storedImporter(page)).length < kImporterFiles.length; i++)
    await new Promise(r => setTimeout(r, 100));
  assert.deepEqual(await storedImporter(page), kImporterFiles);
  // Each file was fetched until it was stored, and not again.
  assert.deepEqual(asked, { ...Object.fromEntries(small.map(f => [f, 1])), 'assimpjs.wasm': 2 });

  await importsOffline(page, own);
  await page.close();
});

test('the served folder holds only what the page serves', () => {
  const files = fs.readdirSync(webDir).sort();
  assert.deepEqual(files, ['assimpjs.js', 'assimpjs.wasm', 'icon.svg', 'importer-worker.js', 'kob-import.js',
                          'kob-import.wasm', 'kob-thumbs.js', 'kob-thumbs.wasm', 'kob.html', 'kob.js', 'kob.wasm',
                          'license.assimp.txt', 'license.assimpjs.txt', 'manifest.webmanifest', 'sw.js',
                          'thumbs-worker.js']);
});

// The largest object the data model allows: 300 dots and 400 polygons of 25 vertices, its
// values spread so that it packs as badly as an object can.
function largestObject() {
  let seed = 1;
  const next = n => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8) % n;
  const values = [300];
  for (let i = 0; i < 300 * 3; i++) values.push(next(4001) - 2000);
  values.push(400);
  for (let i = 0; i < 400; i++) {
    values.push(25);
    for (let v = 0; v < 25; v++) values.push(next(300));
    values.push(1 + next(15));
  }
  const bytes = Buffer.alloc(values.length * 2);
  values.forEach((v, i) => bytes.writeInt16LE(v, 2 * i));
  return bytes;
}

const linkTo = bytes => `${base}#k10=${zlib.deflateRawSync(bytes).toString('base64url')}`;

test('a link holds the largest object, loads it after the intro unsaved, and the page links it back', async () => {
  const object = largestObject();
  assert.equal(object.length, 23404);
  const link = linkTo(object);
  const page = await browser.newPage();
  await page.goto(link);
  await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  await page.focus('#kob-canvas');
  await send(page, start);
  await settled(page);
  await page.click('#kob-link');
  await page.waitForFunction(() => document.getElementById('kob-link-text').value !== '');
  const back = await page.$eval('#kob-link-text', field => field.value);
  assert.ok(back.startsWith(base + '#k10='));
  assert.deepEqual(zlib.inflateRawSync(Buffer.from(back.slice(back.indexOf('=') + 1), 'base64url')), object);
  // Kept nowhere but in the link: the folder has no copy, and quitting keeps a recovery copy.
  assert.equal(await page.evaluate(() => FS.readdir('/kob').some(n => /link/.test(n))), false);
  // (Pages closed with a changed object before this one kept copies of their own.)
  const before = await page.evaluate(() => FS.analyzePath('/kob/.state/kob').exists ? FS.readdir('/kob/.state/kob') : []);
  await send(page, [text('fq')]);
  await page.waitForSelector('#kob-restart', { visible: true, timeout: 20000 });
  const copies = await page.evaluate(names => FS.readdir('/kob/.state/kob')
    .filter(n => /^unsaved-.*\.k10$/.test(n) && !names.includes(n))
    .map(n => Array.from(FS.readFile('/kob/.state/kob/' + n))), before);
  assert.equal(copies.length, 1);
  assert.deepEqual(Buffer.from(copies[0]), object);
  await page.close();
});

// The object in the page's memory as its .k10 file holds it.
const objectBytes = page => page.evaluate(() => {
  const size = Module._kob_object_file_size();
  return Array.from(HEAPU8.slice(Module._kob_object_file(), Module._kob_object_file() + size));
});
// The names in the editor's recovery folder.
const recoveryNames = page => page.evaluate(() => FS.analyzePath('/kob/.state/kob').exists ? FS.readdir('/kob/.state/kob') : []);
// The unsaved- copies of the recovery folder not among names, each with its bytes.
const newCopies = (page, names) => page.evaluate(names => FS.readdir('/kob/.state/kob')
  .filter(n => /^unsaved-.*\.k10$/.test(n) && !names.includes(n))
  .map(n => ({ n, bytes: Array.from(FS.readFile('/kob/.state/kob/' + n)) })), names);
const removeCopy = (page, copy) => page.evaluate(async name => {
  FS.unlink('/kob/.state/kob/' + name);
  await Module.kobSyncFolder(false);
}, copy.n);

// Leaving the page, each way, keeps its changed object as a recovery copy for the page after.
test('a page left with a changed object keeps it as a recovery copy', async t => {
  const cube = fs.readFileSync(path.join(samples, 'cube.k10'));
  const ways = [
    ['a link opened in the page itself, whose object it then loads', async page => {
      await openLinkInPage(page, linkTo(cube));
      await page.focus('#kob-canvas');
      await send(page, start);
      await settled(page);
      assert.deepEqual(Buffer.from(await objectBytes(page)), cube);
      return page;
    }],
    ['the page closed, and the next one opened', async page => {
      await page.close();
      const next = await browser.newPage();
      await open(next);
      return next;
    }],
    // The folder's store is not done when the document goes: the page keeps the copy too.
    ['the page reloaded', async page => {
      await page.reload();
      await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
      return page;
    }],
    ['the tab sent to another address, and back', async page => {
      await page.goto(base.replace('kob.html', 'icon.svg'));
      await open(page);
      return page;
    }],
  ];
  for (const [what, leave] of ways) {
    await t.test(what, async () => {
      const page = await browser.newPage();
      await open(page);
      await send(page, [...start, ...twoDots]);
      await settled(page);
      const changed = await objectBytes(page);
      const before = await recoveryNames(page);
      const after = await leave(page);
      const kept = await newCopies(after, before);
      assert.equal(kept.length, 1);
      assert.deepEqual(kept[0].bytes, changed);
      await removeCopy(after, kept[0]);
      await after.close();
    });
  }
});

test('a damaged link gives the load\'s sentence and the editor starts with a new object', async t => {
  const short = 'Not a K10 object file, or damaged: it ends too early.';
  const cases = [
    ['not base64url', `${base}#k10=a*b`, short],
    ['not deflated', `${base}#k10=${Buffer.from('not deflated at all').toString('base64url')}`, short],
    ['inflates to too much', linkTo(Buffer.alloc(200000)), short],
    ['an object off the data model', linkTo(Buffer.from([0x2d, 0x01])),
     'Not a K10 object file, or damaged: the dot count is not between 1 and 300.'],
  ];
  for (const [name, link, sentence] of cases) {
    await t.test(name, async () => {
      const page = await browser.newPage();
      await page.goto(link);
      await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
      await page.focus('#kob-canvas');
      await send(page, start);
      await page.waitForFunction(() => document.getElementById('kob-status').textContent !== '');
      assert.equal(await page.$eval('#kob-status', s => s.textContent), `The object in the link: ${sentence}`);
      // The text screen gives the reason as the load dialog does; a key goes on to the editor.
      await settled(page);
      await send(page, [space]);
      await settled(page);
      assertSamePicture(await canvasPixels(page), start);
      await page.close();
    });
  }
});

test('files dropped at once join the folder, each listed with Download and Delete', async () => {
  const page = await browser.newPage();
  await open(page);
  const house = fs.readFileSync(path.join(samples, 'house.k10'));
  // A drop as the browser delivers it: one event, a DataTransfer holding every file.
  await page.evaluate(house => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(house)], 'one.k10'));
    data.items.add(new File([new Uint8Array(house)], 'two.K10'));
    data.items.add(new File(['v 0 0 0\n'], 'mesh.obj'));
    data.items.add(new File([new Uint8Array(house)], '../kob.k10'));
    document.getElementById('kob-canvas').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
  }, Array.from(house));
  await page.waitForFunction(() => document.getElementById('kob-status').textContent !== '');
  const said = await page.$eval('#kob-status', s => s.textContent);
  assert.match(said, /mesh\.obj: cannot read it: the file is not a readable OBJ\./);
  assert.match(said, /The old kob\.k10 was kept as a replaced copy\./);
  assert.deepEqual(Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/kob/one.k10')))), house);
  const listed = await page.$$eval('#kob-files li', items => items.map(i => i.querySelector('span').textContent));
  for (const name of ['house.k10', 'kob.k10', 'one.k10', 'two.K10']) assert.ok(listed.includes(name), name);
  assert.equal(await page.$$eval('#kob-files li', items => items.every(i => i.querySelector('a[download]') &&
                                                                         i.querySelector('button'))), true);

  // Delete asks first; refused it keeps the file, accepted the file is gone after a reload.
  let answer = false;
  page.on('dialog', dialog => (answer ? dialog.accept() : dialog.dismiss()));
  await page.click('#kob-files button[data-name="one.k10"]');
  await page.waitForFunction(() => document.querySelector('#kob-files button[data-name="one.k10"]'));
  assert.equal(await page.evaluate(() => FS.analyzePath('/kob/one.k10').exists), true);
  answer = true;
  await page.click('#kob-files button[data-name="one.k10"]');
  await page.waitForFunction(() => !document.querySelector('#kob-files button[data-name="one.k10"]'));
  await page.reload();
  await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  assert.equal(await page.evaluate(() => FS.analyzePath('/kob/one.k10').exists), false);
  assert.equal(await page.evaluate(() => FS.analyzePath('/kob/two.K10').exists), true);
  await page.close();
});

// RGBA pixels of a paletted 8-bit PNG, as k10 writes them.
function readPalettedPng(file) {
  const png = fs.readFileSync(file);
  let width = 0, height = 0, palette = null, alpha = Buffer.alloc(0);
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      assert.equal(body.readUInt16BE(8), 0x0803, 'an 8-bit paletted PNG');
    }
    if (type === 'PLTE') palette = body;
    if (type === 'tRNS') alpha = body;
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = [];
  for (let y = 0, prior = Buffer.alloc(width); y < height; y++) {
    const filter = raw[y * (width + 1)], line = Buffer.from(raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1)));
    for (let x = 0; x < width; x++) {
      const a = x > 0 ? line[x - 1] : 0, b = prior[x], c = x > 0 ? prior[x - 1] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[x] = (line[x] + predictor) & 255;
    }
    rows.push(line);
    prior = line;
  }
  const rgba = Buffer.alloc(width * height * 4);
  rows.forEach((line, y) => line.forEach((index, x) => {
    palette.copy(rgba, 4 * (y * width + x), 3 * index, 3 * index + 3);
    rgba[4 * (y * width + x) + 3] = index < alpha.length ? alpha[index] : 255;
  }));
  return rgba;
}

test('each object of the folder is listed with the picture k10 render draws of it at 64x64', async () => {
  const page = await browser.newPage();
  await open(page);
  await page.waitForFunction(() => document.querySelectorAll('#kob-files canvas[data-drawn]').length >=
                                   document.querySelectorAll('#kob-files canvas').length);
  const out = path.join(scratchFolder('kob-thumb-'), 'house.png');
  execFileSync(k10, ['render', path.join(samples, 'house.k10'), '-o', out, '--size', '64', '--angles', '30,50,0']);
  const expected = readPalettedPng(out);
  const shown = await page.evaluate(() => {
    const item = [...document.querySelectorAll('#kob-files li')].find(i => i.querySelector('span').textContent === 'house.k10');
    return Array.from(item.querySelector('canvas').getContext('2d').getImageData(0, 0, 64, 64).data);
  });
  // Transparent pixels carry no colour: compare those by their alpha alone.
  const differ = shown.filter((v, i) => (expected[i - (i % 4) + 3] === 0 ? i % 4 === 3 && v !== 0 : v !== expected[i])).length;
  assert.equal(differ, 0, `${differ} bytes of the picture differ from k10 render's`);
  // A file that does not load is listed without a picture.
  await page.evaluate(() => { FS.writeFile('/kob/broken.k10', new Uint8Array([1])); Module.kobShowFiles(); });
  await page.waitForFunction(() => [...document.querySelectorAll('#kob-files li')]
    .some(i => i.querySelector('span').textContent === 'broken.k10' && i.querySelector('canvas').dataset.drawn === 'no'));
  // Every file of the folder is listed, whatever its name ends with (the editor saves under
  // any name), and the recovery copies of the editor's own folder under them; hidden ones not.
  await page.evaluate(() => {
    FS.writeFile('/kob/saved without an extension', FS.readFile('/kob/house.k10'));
    FS.writeFile('/kob/.hidden.k10', FS.readFile('/kob/house.k10'));
    FS.mkdirTree('/kob/.state/kob', 0o700);
    FS.writeFile('/kob/.state/kob/unsaved-20261226-120000.k10', FS.readFile('/kob/house.k10'));
    Module.kobShowFiles();
  });
  const listed = selector => page.$$eval(selector, spans => spans.map(s => s.textContent));
  assert.ok((await listed('#kob-files li span')).includes('saved without an extension'));
  assert.ok(!(await listed('#kob-files li span')).includes('.hidden.k10'));
  assert.ok((await listed('#kob-copies li span')).includes('unsaved-20261226-120000.k10'));
  await page.evaluate(() => {
    for (const f of ['/kob/saved without an extension', '/kob/.hidden.k10', '/kob/broken.k10',
                     '/kob/.state/kob/unsaved-20261226-120000.k10']) FS.unlink(f);
    Module.kobShowFiles();
  });
  await page.close();
});

// The text screen's characters, row after row (80 columns each), as one string.
function textScreen(page) {
  return page.evaluate(() => {
    const at = Module._kob_text_cells();
    let s = '';
    for (let i = 0; i < 80 * 25; i++) s += String.fromCharCode(HEAPU8[at + 2 * i] || 32);
    return s;
  });
}

// "Block sites from saving data": the lock, the storages and IndexedDB are all refused.
test('a browser that blocks the site\'s data still starts the editor and says the folder is not stored', async () => {
  const blocking = await launch({ profile: { default_content_setting_values: { cookies: 2 } } });
  try {
    const page = await blocking.newPage();
    const errors = [];
    page.on('pageerror', err => errors.push(err.message));
    await open(page);
    const status = await page.$eval('#kob-status', e => e.textContent);
    assert.match(status, /^The browser did not store the folder/);
    assert.deepEqual(errors, []);
  } finally {
    await blocking.close();
    fs.rmSync(blocking.userDataDir, { recursive: true, force: true });
  }
});

test('a browser whose storage never answers does not hold the page: a save returns and says so', async () => {
  const page = await browser.newPage();
  await open(page);
  // The storage stops answering: every store from now on never calls back. The page's
  // limit is lowered so that the test does not wait the 5 seconds.
  await page.evaluate(() => {
    Module.kobStorageTimeoutMs = 3000;
    FS.syncfs = () => {};
  });
  const save = [...start, ...twoDots, text('fs'), text('stuck.k10'), enter];
  await send(page, save);
  const sentence = 'The browser did not store the folder: its storage did not answer within 3 seconds.';
  await page.waitForFunction(s => document.getElementById('kob-status').textContent === s, { timeout: 20000 }, sentence);
  // The text screen says it too, and a key goes back to the editor, which runs on.
  await settled(page);
  assert.ok((await textScreen(page)).includes(sentence), 'the text screen gives the sentence');
  await send(page, [space]);
  await settled(page);
  assert.equal(await page.title(), 'KOB - stuck.k10');
  // An upload's store does not wait again for the one still unanswered.
  const upload = path.join(workFolder(), 'later.k10');
  fs.copyFileSync(path.join(samples, 'house.k10'), upload);
  const began = Date.now();
  await (await page.$('#kob-open')).uploadFile(upload);
  await page.waitForFunction(() => /later\.k10 is in the folder\. The browser did not store the folder/
    .test(document.getElementById('kob-status').textContent), { timeout: 20000 });
  // Well under the 3 s a wait for the unanswered store would take, on a busy machine too.
  assert.ok(Date.now() - began < 2500, 'the upload waited for the store that never answers');
  await page.close();
});

test('an upload over a stored name keeps the old file as a replaced copy, as a save over it does', async () => {
  const page = await browser.newPage();
  await open(page);
  const house = Array.from(fs.readFileSync(path.join(samples, 'house.k10')));
  const kob = Array.from(fs.readFileSync(path.join(samples, 'kob.k10')));
  const copies = () => page.evaluate(() => (FS.analyzePath('/kob/.state/kob').exists ? FS.readdir('/kob/.state/kob') : [])
    .filter(n => n.startsWith('replaced-')).sort());
  const upload = (name, bytes) => page.evaluate(async (name, bytes) => {
    document.getElementById('kob-status').textContent = '';
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], name));
    document.getElementById('kob-canvas').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
    while (document.getElementById('kob-status').textContent === '') await new Promise(r => setTimeout(r, 10));
    return document.getElementById('kob-status').textContent;
  }, name, bytes);

  // The folder's kob.k10 is the sample or, after the drops above, a house.
  await upload('kob.k10', kob);
  const before = await copies();
  assert.equal(await upload('kob.k10', house), 'kob.k10 is in the folder. The old kob.k10 was kept as a replaced copy.');
  const [copy, ...more] = (await copies()).filter(n => !before.includes(n));
  assert.deepEqual(more, []);
  assert.match(copy, /^replaced-kob-\d{8}-\d{6}(-\d+)?\.k10$/);
  assert.deepEqual(await page.evaluate(c => Array.from(FS.readFile('/kob/.state/kob/' + c)), copy), kob);
  assert.deepEqual(await page.evaluate(() => Array.from(FS.readFile('/kob/kob.k10'))), house);
  // The same bytes again: nothing to keep.
  assert.equal(await upload('kob.k10', house), 'kob.k10 is in the folder.');
  assert.deepEqual(await copies(), [...before, copy].sort());
  // Case does not matter, as in the editor's loads and saves: the upload goes over kob.k10.
  assert.equal(await upload('KOB.K10', kob), 'kob.k10 is in the folder. The old kob.k10 was kept as a replaced copy.');
  assert.deepEqual(await page.evaluate(() => FS.readdir('/kob').filter(n => n.toLowerCase() === 'kob.k10')), ['kob.k10']);
  assert.deepEqual(await page.evaluate(() => Array.from(FS.readFile('/kob/kob.k10'))), kob);
  const [cased] = (await copies()).filter(n => !before.includes(n) && n !== copy);
  assert.deepEqual(await page.evaluate(c => Array.from(FS.readFile('/kob/.state/kob/' + c)), cased), house);
  assert.equal(await upload('kob.k10', house), 'kob.k10 is in the folder. The old kob.k10 was kept as a replaced copy.');
  // Two files of the folder that differ only in case: an upload of that name is not stored.
  await page.evaluate(() => { FS.writeFile('/kob/Twin.k10', new Uint8Array([1])); FS.writeFile('/kob/twin.K10', new Uint8Array([2])); });
  assert.equal(await upload('TWIN.k10', kob), 'TWIN.k10: two or more files of the folder have that name but for case, so it is not stored.');
  await page.evaluate(() => { FS.unlink('/kob/Twin.k10'); FS.unlink('/kob/twin.K10'); });
  // They survive a reload, the copies hidden from the folder's list.
  const kept = await copies();
  await page.reload();
  await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  assert.deepEqual(await copies(), kept);
  assert.deepEqual(await page.evaluate(() => Array.from(FS.readFile('/kob/kob.k10'))), house);
  const listed = await page.$$eval('#kob-files li span', spans => spans.map(s => s.textContent));
  assert.ok(!listed.some(n => n.startsWith('replaced-')), listed.join(', '));
  await page.close();
});

test('uploads are capped and their names cleaned as the folder\'s listing shows them', async () => {
  const page = await browser.newPage();
  await open(page);
  const house = Array.from(fs.readFileSync(path.join(samples, 'house.k10')));
  const largest = 2 + 300 * 6 + 2 + 400 * (2 + 25 * 2 + 2);
  // [what, the file's name, its size (bytes of a house padded with zeros; null: the house),
  //  what the line under the canvas says, the name it is stored under (null: none)]
  const cases = [
    ['the largest object goes in', 'big.k10', largest, 'big.k10 is in the folder.', 'big.k10'],
    ['one byte more is refused', 'bigger.k10', largest + 1,
     `bigger.k10: larger than the largest object (${largest} bytes), so it is no object file.`, null],
    ['a mesh over 64 MiB is refused for its size', 'huge.obj', 64 * 1024 * 1024 + 1,
     'huge.obj: larger than 64 MiB, the most the page takes of a mesh.', null],
    ['a mesh the page does not import is refused', 'mesh.fbx', 100,
     'mesh.fbx: the page imports OBJ, STL, glTF and PLY meshes; `k10 import` makes an object from the others.', null],
    ['a NUL becomes ?', 'a\0b.k10', null, 'a?b.k10 is in the folder, named as the listing shows it.', 'a?b.k10'],
    ['control characters become ?', 'tab\there\x1b[2J\x7f.k10', null,
     'tab?here?[2J?.k10 is in the folder, named as the listing shows it.', 'tab?here?[2J?.k10'],
    ['a character the text screen lacks becomes ?', 'snow\u2603.k10', null,
     'snow?.k10 is in the folder, named as the listing shows it.', 'snow?.k10'],
    ['one it has stays', 'caf\u00e9.k10', null, 'caf\u00e9.k10 is in the folder.', 'caf\u00e9.k10'],
    ['dots alone become upload.k10', '...', null, 'upload.k10 is in the folder, named as the listing shows it.', 'upload.k10'],
    ['a hidden file is not put in the folder, and says so', '.secret.k10', null,
     '.secret.k10: its name starts with a dot, which hides a file, so it is not put in the folder.', null],
    ['a name with a folder in it keeps its last part', 'dir/part.k10', null,
     'part.k10 is in the folder, named as the listing shows it.', 'part.k10'],
    // Only '/' separates: a backslash is part of a name, so this one replaces no house.k10.
    ['a backslash stays in the name', 'old\\house.k10', null, 'old\\house.k10 is in the folder.', 'old\\house.k10'],
    // The load dialog takes 79 characters: a longer name could never be typed back.
    ['a name of 79 characters goes in', `${'m'.repeat(75)}.k10`, null, `${'m'.repeat(75)}.k10 is in the folder.`,
     `${'m'.repeat(75)}.k10`],
    ['characters, not bytes, are counted', `${'\u00e9'.repeat(75)}.k10`, null,
     `${'\u00e9'.repeat(75)}.k10 is in the folder.`, `${'\u00e9'.repeat(75)}.k10`],
    ['a name of 80 characters is refused', `${'l'.repeat(76)}.k10`, null,
     `${'l'.repeat(76)}.k10: its name is longer than the 79 characters the editor's dialogs take, so it is not put in the folder.`, null],
  ];
  for (const [what, name, size, said, stored] of cases) {
    const result = await page.evaluate(async (name, size, house) => {
      const before = FS.readdir('/kob');
      document.getElementById('kob-status').textContent = '';
      const bytes = new Uint8Array(size ?? house.length);
      bytes.set(house.slice(0, bytes.length));
      const data = new DataTransfer();
      data.items.add(new File([bytes], name));
      document.getElementById('kob-canvas').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
      while (document.getElementById('kob-status').textContent === '') await new Promise(r => setTimeout(r, 10));
      return { said: document.getElementById('kob-status').textContent,
               added: FS.readdir('/kob').filter(n => !before.includes(n)) };
    }, name, size, house);
    assert.equal(result.said, said, what);
    assert.deepEqual(result.added, stored === null ? [] : [stored], what);
  }
  // A cleaned name is typed back as the listing shows it, and loads; so does the longest.
  await send(page, [...start, text('fl'), text('a?b.k10'), enter, space]);
  await settled(page);
  assert.equal(await page.title(), 'KOB - a?b.k10');
  await send(page, [text('fl'), text(`${'m'.repeat(75)}.k10`), enter, space]);
  await settled(page);
  assert.equal(await page.title(), `KOB - ${'m'.repeat(75)}.k10`);
  await page.close();
});

// --- Meshes dropped on the page, imported there as `k10 import` imports them.

// Drops files (name -> bytes) on the page at once and gives what the line under the canvas says.
const dropFiles = (page, files) => page.evaluate(async files => {
  document.getElementById('kob-status').textContent = '';
  const data = new DataTransfer();
  for (const [name, bytes] of files) data.items.add(new File([new Uint8Array(bytes)], name));
  document.getElementById('kob-canvas').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
  while (document.getElementById('kob-status').textContent === '') await new Promise(r => setTimeout(r, 10));
  return document.getElementById('kob-status').textContent;
}, files.map(([name, bytes]) => [name, Array.from(bytes)]));

const folderFiles = page => page.evaluate(() => {
  const all = {};
  const walk = dir => {
    for (const n of FS.readdir(dir)) {
      if (n === '.' || n === '..') continue;
      const p = dir + '/' + n;
      if (FS.isDir(FS.stat(p).mode)) walk(p);
      else all[p] = Array.from(FS.readFile(p)).join();
    }
  };
  walk('/kob');
  return all;
});

// k10 export's mesh of a sample, and what k10 import makes of it on the desktop, the mesh
// alone in its folder as the page has it alone, or with the material or buffer file k10
// export wrote beside it (dropped with it): the files to drop, the object's bytes and k10's
// report.
function desktopImport(sample, name, withBeside = false) {
  const dir = scratchFolder('kob-import-');
  const mesh = path.join(dir, name);
  execFileSync(k10, ['export', path.join(samples, sample), '-o', mesh]);
  for (const f of fs.readdirSync(dir)) if (f !== name && !(withBeside && /\.(mtl|bin)$/.test(f))) fs.rmSync(path.join(dir, f));
  const files = fs.readdirSync(dir).sort((a, b) => (a === name ? -1 : b === name ? 1 : 0)).map(f => [f, fs.readFileSync(path.join(dir, f))]);
  const out = name.replace(/\.[^.]*$/, '.k10');
  const report = execFileSync(k10, ['import', name, '-o', out], { cwd: dir, encoding: 'utf8' });
  return { mesh: fs.readFileSync(mesh), files, bytes: fs.readFileSync(path.join(dir, out)), report: report.trim().split('\n'), out };
}

// An object file's dots and polygons, each polygon from its lowest dot index on (a polygon
// started at another corner is the same polygon).
function readK10(bytes) {
  let at = 0;
  const next = () => { const v = bytes.readInt16LE(at); at += 2; return v; };
  const dots = Array.from({ length: next() }, () => [next(), next(), next()]);
  const polygons = Array.from({ length: next() }, () => {
    const v = Array.from({ length: next() }, next);
    const low = v.indexOf(Math.min(...v));
    return [...v.slice(low), ...v.slice(0, low), next()].join();
  });
  return { dots, polygons };
}
// Twice the area of each colour's polygons.
function surfaceOfRamps({ dots, polygons }) {
  const surface = {};
  for (const p of polygons) {
    const v = p.split(',').map(Number);
    const ramp = v.pop();
    for (let k = 1; k + 1 < v.length; k++) {
      const [a, b, c] = [dots[v[0]], dots[v[k]], dots[v[k + 1]]];
      const e = [b[0] - a[0], b[1] - a[1], b[2] - a[2]], f = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
      surface[ramp] = (surface[ramp] ?? 0) + Math.hypot(e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]);
    }
  }
  return surface;
}

test('a dropped mesh is imported in the page as k10 import imports it, the importer loaded only then', async t => {
  const page = await browser.newPage();
  await open(page);
  const importerLoaded = () => page.evaluate(() => performance.getEntriesByType('resource')
    .some(e => /(importer-worker|assimpjs|kob-import)\.(js|wasm)$/.test(e.name)));
  assert.equal(await importerLoaded(), false);
  // [the sample, the mesh's name, how the page's object compares with the desktop's]:
  // 'bytes' the same bytes and report; 'polygons' the same dots, and the same polygons
  // each up to the corner it starts at (Assimp in the page splits a quad at another corner
  // and is given it back from there); 'surface' the same dots, and the same surface of each
  // colour (a polygon of five corners or more comes back from Assimp's own triangulation
  // in the page, not as the file's one face).
  const cases = [
    ['cube.k10', 'cube-obj.obj', 'bytes'],
    ['cube.k10', 'cube-mtl.obj', 'bytes', 'with its .mtl'],
    ['house.k10', 'house-gltf.gltf', 'bytes', 'with its .bin'],
    ['ship.k10', 'ship-obj.obj', 'bytes'],
    ['ship.k10', 'ship-glb.glb', 'bytes'],
    ['kob.k10', 'kob-glb.glb', 'bytes'],
    ['house.k10', 'house-stl.stl', 'bytes'],
    ['cube.k10', 'cube-ply.ply', 'polygons'],
    ['house.k10', 'house-obj.obj', 'surface'],
  ];
  for (const [sample, name, same, materials] of cases) {
    await t.test(`${name} (${same}${materials ? ', ' + materials : ''})`, async () => {
      const desktop = desktopImport(sample, name, Boolean(materials));
      const said = await dropFiles(page, desktop.files);
      const bytes = Buffer.from(await page.evaluate(out => Array.from(FS.readFile('/kob/' + out)), desktop.out));
      assert.match(said, new RegExp(`^Read ${name}: .*Wrote ${desktop.out}: .* ${desktop.out} is in the folder\\.$`));
      if (same === 'bytes') {
        assert.deepEqual(bytes, desktop.bytes);
        assert.equal(said, [...desktop.report, `${desktop.out} is in the folder.`].join(' '));
        return;
      }
      const [shown, expected] = [readK10(bytes), readK10(desktop.bytes)];
      assert.deepEqual(shown.dots, expected.dots);
      if (same === 'polygons') assert.deepEqual(shown.polygons.sort(), expected.polygons.sort());
      const [a, b] = [surfaceOfRamps(shown), surfaceOfRamps(expected)];
      assert.deepEqual(Object.keys(a).sort(), Object.keys(b).sort());
      for (const ramp of Object.keys(b)) assert.ok(Math.abs(a[ramp] - b[ramp]) <= 1e-9 * b[ramp], `ramp ${ramp}`);
    });
  }
  // Assimp places each node's meshes by the node's transform and its parents', a mesh on two
  // nodes twice; the page does the same with what assimpjs gives.
  await t.test('a glTF file whose nodes move, scale and repeat its mesh (bytes)', async () => {
    const { files } = desktopImport('ship.k10', 'nodes.gltf', true);
    const gltf = JSON.parse(files[0][1]);
    gltf.buffers[0].uri = 'data:application/octet-stream;base64,' + files[1][1].toString('base64');
    gltf.nodes = [{ children: [1, 2], translation: [10, 0, -4], scale: [2, 0.5, 2] }, { mesh: 0 },
                  { mesh: 0, translation: [0, 100, 0] }];
    gltf.scenes = [{ nodes: [0] }];
    const dir = scratchFolder('kob-import-');
    fs.writeFileSync(path.join(dir, 'nodes.gltf'), JSON.stringify(gltf));
    const report = execFileSync(k10, ['import', 'nodes.gltf', '-o', 'nodes.k10'], { cwd: dir, encoding: 'utf8' });
    const said = await dropFiles(page, [['nodes.gltf', fs.readFileSync(path.join(dir, 'nodes.gltf'))]]);
    assert.equal(said, [...report.trim().split('\n'), 'nodes.k10 is in the folder.'].join(' '));
    assert.deepEqual(Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/kob/nodes.k10')))),
                     fs.readFileSync(path.join(dir, 'nodes.k10')));
  });
  // Far past the limits, in two colours: meshoptimizer's simplifier, built in the page from
  // the source of the version k10 links, must simplify it as k10 does.
  await t.test('a sphere of 2400 triangles in two colours, simplified (bytes)', async () => {
    const [rings, segments] = [30, 40];
    const lines = [];
    for (let r = 0; r <= rings; r++)
      for (let k = 0; k < segments; k++) {
        const [a, b] = [Math.PI * r / rings, 2 * Math.PI * k / segments];
        const colour = r < rings / 2 ? '0.9 0.1 0.1' : '0.1 0.2 0.9';
        lines.push(`v ${(100 * Math.sin(a) * Math.cos(b)).toFixed(4)} ${(100 * Math.cos(a)).toFixed(4)} ` +
                   `${(100 * Math.sin(a) * Math.sin(b)).toFixed(4)} ${colour}`);
      }
    const at = (r, k) => r * segments + (k % segments) + 1;
    for (let r = 0; r < rings; r++)
      for (let k = 0; k < segments; k++)
        lines.push(`f ${at(r, k)} ${at(r + 1, k)} ${at(r + 1, k + 1)}`, `f ${at(r, k)} ${at(r + 1, k + 1)} ${at(r, k + 1)}`);
    const dir = scratchFolder('kob-import-');
    fs.writeFileSync(path.join(dir, 'sphere.obj'), lines.join('\n') + '\n');
    const report = execFileSync(k10, ['import', 'sphere.obj', '-o', 'sphere.k10'], { cwd: dir, encoding: 'utf8' });
    assert.match(report, /Simplified to /);
    const said = await dropFiles(page, [['sphere.obj', fs.readFileSync(path.join(dir, 'sphere.obj'))]]);
    assert.equal(said, [...report.trim().split('\n'), 'sphere.k10 is in the folder.'].join(' '));
    assert.deepEqual(Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/kob/sphere.k10')))),
                     fs.readFileSync(path.join(dir, 'sphere.k10')));
  });
  await t.test('two drops in a row are imported one after the other', async () => {
    const meshes = [desktopImport('cube.k10', 'first.stl'), desktopImport('ship.k10', 'second.stl')];
    await page.evaluate(async meshes => {
      for (const [name, bytes] of meshes) {
        const data = new DataTransfer();
        data.items.add(new File([new Uint8Array(bytes)], name));
        document.getElementById('kob-canvas').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
      }
      while (!FS.analyzePath('/kob/first.k10').exists || !FS.analyzePath('/kob/second.k10').exists)
        await new Promise(r => setTimeout(r, 10));
    }, meshes.map(m => [m.files[0][0], Array.from(m.mesh)]));
    for (const m of meshes)
      assert.deepEqual(Buffer.from(await page.evaluate(out => Array.from(FS.readFile('/kob/' + out)), m.out)), m.bytes);
  });
  assert.equal(await importerLoaded(), true);
  const listed = await page.$$eval('#kob-files li span', spans => spans.map(s => s.textContent));
  for (const [, name] of cases) assert.ok(listed.includes(name.replace(/\.[^.]*$/, '.k10')), name);
  assert.equal(await page.evaluate(() => FS.readdir('/kob').some(n => /\.mtl$/.test(n))), false);
  await page.close();
});

test('a damaged or hostile mesh gives a sentence, and the folder loses nothing', async t => {
  const page = await browser.newPage();
  await open(page);
  const house = fs.readFileSync(path.join(samples, 'house.k10'));
  const glb = desktopImport('cube.k10', 'cube.glb').mesh;
  // The sentence k10 gives the same file on the desktop.
  const desktopSays = (name, bytes) => {
    const dir = scratchFolder('kob-import-');
    fs.writeFileSync(path.join(dir, name), bytes);
    try {
      execFileSync(k10, ['import', name, '-o', 'out.k10'], { cwd: dir, stdio: 'pipe' });
    } catch (e) {
      return e.stderr.toString().trim().replace(/^k10: /, '');
    }
    assert.fail(`k10 imported ${name}`);
  };
  const gltf = JSON.stringify({ asset: { version: '2.0' }, buffers: [{ uri: '../secret.bin', byteLength: 36 }] });
  // [what, the file's name, its bytes, the sentence under the canvas]
  const cases = [
    ['a GLB cut short', 'damaged.glb', glb.subarray(0, 1000), desktopSays('damaged.glb', glb.subarray(0, 1000))],
    ['an OBJ face on a word', 'damaged.obj', Buffer.from('v 0 0 0\nv 1 0 0\nf 1 2 x\n'),
     desktopSays('damaged.obj', 'v 0 0 0\nv 1 0 0\nf 1 2 x\n')],
    ['binary noise as PLY', 'damaged.ply', house, desktopSays('damaged.ply', house)],
    ['a glTF naming a buffer beside it', 'damaged.gltf', Buffer.from(gltf),
     'damaged.gltf: cannot read it: it needs another file, and the page reads only the files dropped with it that would lie beside it.'],
  ];
  // Each mesh's object would be damaged.k10, which the folder holds already.
  assert.equal(await dropFiles(page, [['damaged.k10', house]]).then(s => /is in the folder/.test(s)), true);
  for (const [what, name, bytes, sentence] of cases) {
    await t.test(what, async () => {
      const before = await folderFiles(page);
      assert.equal(await dropFiles(page, [[name, bytes]]), sentence);
      assert.deepEqual(await folderFiles(page), before);
    });
  }

  await t.test('an import past its time is stopped, and the next one starts afresh', async () => {
    const before = await folderFiles(page);
    const mesh = desktopImport('ship.k10', 'slow.obj').mesh;
    await page.evaluate(() => { Module.kobImportTimeoutMs = 1; });
    assert.equal(await dropFiles(page, [['slow.obj', mesh]]), 'slow.obj: the import took longer than 0.001 seconds and was stopped.');
    assert.deepEqual(await folderFiles(page), before);
    await page.evaluate(() => { Module.kobImportTimeoutMs = 60000; });
    assert.match(await dropFiles(page, [['slow.obj', mesh]]), /Wrote slow\.k10: .* slow\.k10 is in the folder\.$/);
  });
  await page.close();
});
