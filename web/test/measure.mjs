// Figures for the web page: the size of its files (raw and gzip-compressed), the time from
// navigation to its first frame, and the CPU that headless Chromium spends while the intro
// spins. Run by `make bench-web`; prints one line per figure.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { serve, launch } from './page.mjs';

const webDir = path.resolve(process.env.KOB_WEB_DIR || '../../build-web');
const seconds = +(process.env.SECONDS_SAMPLED || 10);

let raw = 0, gz = 0;
for (const f of ['kob.html', 'kob.js', 'kob.wasm']) {
  const data = fs.readFileSync(path.join(webDir, f));
  raw += data.length;
  gz += zlib.gzipSync(data, { level: 9 }).length;
  console.log(`size ${f}: ${data.length} bytes, ${zlib.gzipSync(data, { level: 9 }).length} gzip`);
}
console.log(`size of the page: ${raw} bytes, ${gz} gzip`);

// CPU ticks of a process and all of its descendants.
function childrenOf(pid) {
  try {
    return execFileSync('ps', ['-o', 'pid=', '--ppid', String(pid)]).toString().trim().split(/\s+/).filter(Boolean);
  } catch {
    return [];    // ps fails when there are none
  }
}

function ticks(pid) {
  const children = childrenOf(pid);
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  let own = +stat[11] + +stat[12];
  for (const c of children) {
    try { own += ticks(+c); } catch { /* ended meanwhile */ }
  }
  return own;
}

const server = await serve(webDir);
const starts = [];
for (let run = 0; run < 5; run++) {
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/kob.html`);
  await page.waitForFunction(() => Module.kobFrames > 0, { timeout: 20000 });
  starts.push(await page.evaluate(() => Module.kobFirstFrame));
  if (run === 4) {
    await new Promise(r => setTimeout(r, 2000));
    const pid = browser.process().pid;
    const hz = +execFileSync('getconf', ['CLK_TCK']).toString();
    const before = ticks(pid);
    await new Promise(r => setTimeout(r, seconds * 1000));
    const used = (ticks(pid) - before) / hz;
    console.log(`CPU of headless Chromium (all its processes) while the intro spins: ${(100 * used / seconds).toFixed(1)} % of a core over ${seconds} s`);
  }
  await browser.close();
  fs.rmSync(browser.userDataDir, { recursive: true, force: true });
}
starts.sort((a, b) => a - b);
console.log(`navigation to first frame, headless Chromium, 5 runs: min ${starts[0].toFixed(0)} ms, median ${starts[2].toFixed(0)} ms, max ${starts[4].toFixed(0)} ms`);
server.close();
