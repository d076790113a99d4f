// The page's offline copy: a service worker that keeps every file of the
// page in the browser's cache, so that after a first visit the page opens
// and plays without the network (and can be installed as an app).
//
// The files are fetched into the cache when the worker installs, and each
// request of the page goes to the network first: a rebuilt page is picked
// up by the next reload, as without the worker; the server answers an
// unchanged file with a 304, and the cache is refreshed from every answer.
// Only when the network fails does the cache answer. Requests to other
// sites are left alone.
'use strict';

const CACHE = 'synth-float-page';
const FILES = [
  './', 'index.html', 'page.js', 'page.css', 'loading.js', 'share.js', 'sizes.js',
  'layout.js', 'pointer.js', 'keyboard.js', 'play.css',
  'synth-float.js', 'synth-float.wasm', 'worklet.js', 'synth-worklet.wasm', 'manifest.webmanifest', 'icon.svg',
];

self.addEventListener('install', (event) => {
  // Fetched again past the browser's HTTP cache only where the server says
  // the file changed.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, async (error) => {
    // A share link's fragment never reaches here; a query is not part of
    // any file's name.
    const cached = await caches.match(request, { ignoreSearch: true }) ??
      (request.mode === 'navigate' ? await caches.match('index.html') : undefined);
    if (cached) return cached;
    throw error;
  }));
});
