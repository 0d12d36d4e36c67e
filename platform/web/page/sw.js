// The game's service worker: keeps each version of the game whole (every file
// of it) and serves it, online or offline. A new version is downloaded in the
// background; every start from then on gets it (a start is a navigation), while
// a page already running keeps its own, so no page ever mixes two. The copy of
// an older version goes when this one takes over, with no page of it left.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'pictolink-' + VERSION;
const FILES = @PRECACHE@;
// Put last into a version's copy: the copy is whole.
const WHOLE = 'pictolink-whole';

// The newest version kept whole (this worker's own, or one that waits to take over).
async function newest() {
  const names = (await caches.keys()).filter((n) => n.startsWith('pictolink-'));
  for (let i = names.length - 1; i >= 0; i--) {
    const cache = await caches.open(names[i]);
    if (await cache.match(WHOLE)) return cache;
  }
  return caches.open(CACHE);
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(CACHE).then(async (cache) => {
      // The page must be this version's own: a host that already serves a newer
      // one fails this install, and the next visit tries again.
      const page = await fetch('index.html', { cache: 'no-cache' });
      const text = await page.clone().text();
      if (!page.ok || text.indexOf(VERSION) < 0) throw new Error('index.html is not version ' + VERSION);
      await cache.put('index.html', page);
      await cache.addAll(FILES.filter((f) => f !== 'index.html'));
      await cache.put(WHOLE, new Response(VERSION));
    }),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys())
        if (name.startsWith('pictolink-') && name !== CACHE) await caches.delete(name);
      await self.clients.claim();
    })(),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(
      newest()
        .then((cache) => cache.match('index.html'))
        .then((page) => page || fetch(request)),
    );
    return;
  }
  // The page's files carry their content's hash: any version's copy serves them.
  event.respondWith(
    newest()
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((hit) => hit || caches.match(request, { ignoreSearch: true }))
      .then((hit) => hit || fetch(request)),
  );
});

// A reminder tapped: back to the game's window, or a new one.
self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(
    self.clients.matchAll({ type: 'window', includeUncontrolled: true }).then((windows) => {
      for (const w of windows) if ('focus' in w) return w.focus();
      return self.clients.openWindow('./');
    }),
  );
});
