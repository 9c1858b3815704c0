// Keeps the page's files for a start with no network: they are stored at the first visit
// and served from the store from then on. web/build.sh names the store after the build, so
// a new build's worker stores the new files and drops the old ones.
const kStore = 'kob-@KOB_BUILD@';
const kFiles = ['kob.html', 'kob.js', 'kob.wasm', 'kob-thumbs.js', 'kob-thumbs.wasm', 'thumbs-worker.js',
                'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(kStore).then(store => store.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name !== kStore) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', event => {
  if (event.request.method !== 'GET') return;
  // The fragment of a link never reaches the worker; the query is ignored, so the page
  // starts offline whatever it was opened with.
  event.respondWith((async () => {
    const stored = await caches.match(event.request, { cacheName: kStore, ignoreSearch: true });
    return stored || fetch(event.request);
  })());
});
