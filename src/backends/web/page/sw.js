// The web game offline: this build's files, kept together under a cache named after them.
// A new build is a new service worker with a new cache, filled whole before it takes over
// and then the only one kept, so a player never runs a mix of two builds' files.
const BUILD = "@BUILD@";
const FILES = @FILES@;
const CACHE = "match3-" + BUILD;

// Each file is checked with the host, never taken from the browser's own cache as it is: a
// host that lets browsers keep its files a while would otherwise hand the new build the old
// build's files. (A file the page has just fetched is answered "not modified".)
self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: "no-cache" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("match3-") && name !== CACHE)
                                      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  // The leaderboard's answers are live: never kept, never answered from the cache.
  if (url.pathname.startsWith("/v1/")) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(event.request, { ignoreSearch: true }).then((kept) => kept || fetch(event.request))));
});
