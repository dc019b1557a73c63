// GLYVANTA's service worker: the page's files kept in one cache made by one
// build, so that the page opens and runs with no network after its first
// visit.  make_sw.cmake writes the build's line below: the cache's name and
// the files it keeps.  A new build gives a new name, its worker takes over
// at the page's next visit, and the caches of older builds go.
const build = { "cacheName": "glyvanta-unbuilt", "kept": [] };
const kept = ['./', ...build.kept];

self.addEventListener('install', (event) => {
  // Every file from the network, none from the browser's HTTP cache.
  event.waitUntil(caches.open(build.cacheName)
    .then((cache) => cache.addAll(kept.map((name) => new Request(name, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('glyvanta-') && name !== build.cacheName)
                                      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept files from this build's cache, opened once for every request
// the worker answers while it runs; anything else from the network.
let cache = null;
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  if (!cache) cache = caches.open(build.cacheName);
  event.respondWith(cache
    .then((opened) => opened.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
