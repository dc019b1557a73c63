// The page offline: once the program's own files have come (so that a newer
// build's worker, which takes over at once, never mixes its files with this
// build's), the service worker (sw.js) is registered; it keeps this build's
// files for the page's next visits.
let settle = null;
// Whether the service worker keeps the page, once that is known.
export const offline = new Promise((resolve) => { settle = resolve; });

export const keepOffline = () => {
  if (!('serviceWorker' in navigator)) { settle(false); return; }
  // Each visit asks whether a newer build is served (offline, it is not).
  navigator.serviceWorker.register('sw.js')
    .then((registration) => { registration.update().catch(() => {}); })
    .then(() => navigator.serviceWorker.ready)
    .then(() => settle(true), (error) => {
      console.warn('GLYVANTA: the page will not open offline', error);
      settle(false);
    });
};
