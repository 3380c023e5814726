// The page's service worker: after one visit the page's own files come from
// its cache, so the page opens and saves files without a network. The build
// writes a digest of the site's files into `version`: a new build is a new
// worker, which fills a new cache and deletes the older ones.
const version = 'SITE_DIGEST';
const cacheName = `korvelan-${version}`;
const files = ['./', 'korvelan.js', 'korvelan.wasm', 'style.css', 'manifest.webmanifest', 'icon.svg',
               'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith('korvelan-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's own files from the cache (an address with answers is the page
// itself); anything else, and a file not cached, from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) {
    return;
  }
  const ownPage = request.mode === 'navigate';
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(ownPage ? './' : request, { ignoreSearch: ownPage }))
    .then((cached) => cached ?? fetch(request)));
});
