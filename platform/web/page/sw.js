// Keeps the page's files so the game starts without a network once it has been loaded:
// each file is fetched from the network while there is one (so a new build shows at once)
// and served from the cache when there is none.
var CACHE = 'paddock-v1';
var FILES = ['./', 'index.html', 'paddock.js', 'paddock.wasm', 'paddock.data', 'icon.svg', 'manifest.json'];

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(FILES); }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (e) {
  if (e.request.method !== 'GET') return;
  e.respondWith(fetch(e.request).then(function (response) {
    if (response.ok && new URL(e.request.url).origin === location.origin) {
      var copy = response.clone();
      caches.open(CACHE).then(function (c) { c.put(e.request, copy); });
    }
    return response;
  }).catch(function () {
    return caches.match(e.request, { ignoreSearch: true });
  }));
});
