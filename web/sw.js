// Keeps the page's files for a start with no network: they are stored at the first visit
// and served from the store from then on. web/build.sh names the store after the build, so
// a new build's worker stores the new files and drops the old ones.
const kStore = 'kob-@KOB_BUILD@';
const kFiles = ['kob.html', 'kob.js', 'kob.wasm', 'kob-thumbs.js', 'kob-thumbs.wasm', 'thumbs-worker.js',
                'manifest.webmanifest', 'icon.svg'];
// The importer is large and loaded only when a mesh is dropped: it is stored after the page's
// own files, in the background, and whenever the page fetches it, so that imports work
// offline too without holding up the first visit.
const kImporterFiles = ['importer-worker.js', 'kob-import.js', 'kob-import.wasm', 'assimpjs.js', 'assimpjs.wasm'];

// Fetched past the browser's HTTP cache: a server that sends only Last-Modified lets the
// browser take old files as fresh for days, and the new build's store would hold the old one.
const Fresh = files => files.map(f => new Request(f, { cache: 'reload' }));

self.addEventListener('install', event => {
  event.waitUntil(caches.open(kStore).then(store => store.addAll(Fresh(kFiles))).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    // Only this page's old stores: other pages of the same site keep theirs.
    for (const name of await caches.keys()) if (name.startsWith('kob-') && name !== kStore) await caches.delete(name);
    await self.clients.claim();
  })());
});

// Stores each importer file not stored yet, one at a time and each as soon as it arrived, so
// that a slow visit cut short keeps what it got; the page asks for it at each start, until
// all are stored. One run at a time.
let storing = null;
async function storeImporter() {
  const store = await caches.open(kStore);
  for (const file of kImporterFiles) {
    if (await store.match(file)) continue;
    try {
      const fetched = await fetch(Fresh([file])[0]);
      if (fetched.ok) await store.put(file, fetched);
    } catch (err) {
      console.warn(`KOB: ${file} was not stored for imports offline:`, err);
    }
  }
}

// The page's message at its start. Its event keeps the worker running while the files come
// (an idle worker is stopped), which activate's would not: the page's fetches wait for that.
self.addEventListener('message', event => {
  if (event.data !== 'store the importer') return;
  storing ??= storeImporter().finally(() => { storing = null; });
  event.waitUntil(storing);
});

self.addEventListener('fetch', event => {
  if (event.request.method !== 'GET') return;
  // The fragment of a link never reaches the worker; the query is ignored, so the page
  // starts offline whatever it was opened with.
  event.respondWith((async () => {
    const stored = await caches.match(event.request, { cacheName: kStore, ignoreSearch: true });
    if (stored) return stored;
    const fetched = await fetch(event.request);
    const name = new URL(event.request.url).pathname.split('/').pop();
    if (fetched.ok && kImporterFiles.includes(name)) {
      const copy = fetched.clone();
      event.waitUntil(caches.open(kStore).then(store => store.put(event.request, copy)));
    }
    return fetched;
  })());
});
