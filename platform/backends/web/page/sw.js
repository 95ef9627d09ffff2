// Keeps the page's files for visits with no network. Each build has its own cache, named by
// the files' hash (written in by scripts/web); a new build's worker installs beside the one
// in use and takes over once every tab of the game has closed, so an update starts with the
// next visit and never under a running game. The faces of scripts other than Latin are kept
// as a visit first fetches them.
"use strict";
const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = "vorlix-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, {cache: "reload"})))));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("vorlix-") && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  // Any address of the page (?locale=…) is the page; the files are the build's own.
  const key = request.mode === "navigate" ? new URL("./", self.location).href : url.origin + url.pathname;
  // The faces of other scripts are kept once a visit has used them.
  const keepOnUse = url.pathname.includes("/fonts/");
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(key).then((hit) =>
    hit || fetch(request).then((response) => {
      if (keepOnUse && response.ok) cache.put(key, response.clone());
      return response;
    }))));
});
