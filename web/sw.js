// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the program's files for a start without a network. Every file but the page has the
// build's version in its name, and each version has a cache of its own, filled whole before
// this worker takes over, so a start never mixes the files of two builds. The page itself comes
// from the network while there is one (it names the newest files), else from the cache.
'use strict';
const version = '@QUILLKEY_VERSION@';
const cacheName = `quillkey-${version}`;
const files = ['./', @QUILLKEY_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('quillkey-') && n !== cacheName)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(() => caches.open(cacheName)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((found) => found || caches.match('./', { cacheName }))));
    return;
  }
  event.respondWith(caches.open(cacheName).then((cache) => cache.match(request))
    .then((found) => found || fetch(request)));
});
