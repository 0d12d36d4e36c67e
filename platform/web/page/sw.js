// The game's service worker: keeps one version of the game (every file of it)
// and serves it, online or offline. A new version is downloaded in the
// background and takes over at the next start, never under a running game.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'pictolink-' + VERSION;
const FILES = @PRECACHE@;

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

// A page starting up asks a waiting version to take over; it does when no other
// window still plays the running one.
self.addEventListener('message', (event) => {
  if (!event.data || event.data.type !== 'start-now') return;
  event.waitUntil(
    self.clients.matchAll({ type: 'window' }).then((windows) => {
      if (windows.length <= 1) return self.skipWaiting();
      if (event.source) event.source.postMessage({ type: 'stay' });
    }),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(
      caches
        .open(CACHE)
        .then((cache) => cache.match('index.html'))
        .then((page) => page || fetch(request)),
    );
    return;
  }
  event.respondWith(
    caches
      .open(CACHE)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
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
