// The page offline: once the program's own files have come (so that a newer
// build's worker, which takes over at once, never mixes its files with this
// build's), the service worker (sw.js) is registered; it keeps this build's
// files for the page's next visits.  A newer build's worker takes over at
// once; this page goes on with the files it started with (it holds them all
// from its start), and says that a new version is ready, to be reloaded when
// the user chooses.
import { $ } from './dom.js';

let settle = null;
// Whether the service worker keeps the page, once that is known.
export const offline = new Promise((resolve) => { settle = resolve; });

const offerReload = () => {
  $('update').hidden = false;
};

export const keepOffline = () => {
  if (!('serviceWorker' in navigator)) { settle(false); return; }
  // A worker that takes over a page that had one is a newer build's.
  if (navigator.serviceWorker.controller) navigator.serviceWorker.addEventListener('controllerchange', offerReload);
  else navigator.serviceWorker.addEventListener('controllerchange', () => {
    navigator.serviceWorker.addEventListener('controllerchange', offerReload);
  }, { once: true });
  $('update-reload').addEventListener('click', () => location.reload());
  // Each visit asks whether a newer build is served (offline, it is not).
  navigator.serviceWorker.register('sw.js')
    .then((registration) => { registration.update().catch(() => {}); })
    .then(() => navigator.serviceWorker.ready)
    .then(() => settle(true), (error) => {
      console.warn('GLYVANTA: the page will not open offline', error);
      settle(false);
    });
};
