// The web page in a real headless Chromium, driven with real key presses, against the same
// key script run on the headless machine by kob_replay.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch } from './page.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const webDir = path.resolve(process.env.KOB_WEB_DIR || path.join(root, 'build-web'));
const replay = path.resolve(process.env.KOB_REPLAY || path.join(root, 'build/kob_replay'));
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

// Waits until the program has read every key and the canvas stayed the same for a while.
async function settled(page) {
  await page.waitForFunction(() => Module._kob_keys_waiting() === 0, { timeout: 20000 });
  let last = null;
  for (let still = 0; still < 10;) {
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
  await send(page, save);
  await settled(page);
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
  assertSamePicture(await canvasPixels(page), load, desktop);
  await page.close();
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
  await page.click('#kob-files a[download="House Copy.k10"]');
  const file = path.join(downloads, 'House Copy.k10');
  for (let i = 0; i < 100 && !fs.existsSync(file); i++) await new Promise(r => setTimeout(r, 50));
  assert.deepEqual(fs.readFileSync(file), fs.readFileSync(upload));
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
