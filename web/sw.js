// The page's service worker: after one visit the page's own files come from
// its cache, so the page opens and saves files without a network. It answers
// for those files alone: any other address, in its folder or below, goes to
// the network untouched. The build writes the site's files into `files` and
// a digest of them into `version`: a new build is a new worker, which fills
// a new cache and deletes the older ones once it takes over. It takes over
// only when no page of the older build is open, so that a page never runs
// with the module of another build.
const version = 'SITE_DIGEST';
const files = ['SITE_FILES'];
const cacheName = `korvelan-${version}`;

// The page is the folder's address (with any answers in its query) or its
// index.html; each of its files, its own address without a query.
const scope = self.registration.scope;
const pageAddresses = new Set([scope, new URL('index.html', scope).href]);
const fileAddresses = new Set(files.map((file) => new URL(file, scope).href));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(['./', ...files].map((file) => new Request(file, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith('korvelan-') && name !== cacheName)
      .map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  const address = `${url.origin}${url.pathname}`;
  const isPage = pageAddresses.has(address);
  if (request.method !== 'GET' || !(isPage || (fileAddresses.has(address) && url.search === ''))) {
    return;
  }
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(isPage ? scope : request, { ignoreSearch: isPage }))
    .then((cached) => cached ?? fetch(request)));
});
