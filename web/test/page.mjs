// Serves build-web/ on 127.0.0.1 and opens it in Debian's headless Chromium.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                 '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml' };

// cut(name), when given, may give a byte count for a file: its answer stops there and the
// connection is dropped, as a slow network leaves it when the visit is cut short.
export function serve(root, cut = () => undefined) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ''));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    const end = cut(path.basename(file));
    if (end === undefined || end >= fs.statSync(file).size) {
      fs.createReadStream(file).pipe(res);
      return;
    }
    fs.createReadStream(file, { end: end - 1 }).on('data', part => res.write(part)).on('end', () => res.destroy());
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no Chromium found on PATH (set CHROMIUM)');
}

// preferences, when given, are the new profile's own (Chromium's Default/Preferences).
export async function launch(preferences) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kob-chromium-'));
  if (preferences) {
    fs.mkdirSync(path.join(userDataDir, 'Default'));
    fs.writeFileSync(path.join(userDataDir, 'Default', 'Preferences'), JSON.stringify(preferences));
  }
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
                '--window-size=1100,900'];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, userDataDir, args,
    defaultViewport: { width: 1100, height: 900 },
  });
  browser.userDataDir = userDataDir;
  return browser;
}
