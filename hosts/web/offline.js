// The page offline: once the program's own files have come (so that a newer
// build's worker, which takes over at once, never mixes its files with this
// build's), the service worker (sw.js) is registered; it keeps this build's
// files for the page's next visits.
(function () {
  'use strict';
  const page = Module.glyvanta;
  if (!('serviceWorker' in navigator)) { page.offline = Promise.resolve(false); return; }
  page.offline = new Promise((resolve) => {
    const before = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = () => {
      if (before) before();
      // Each visit asks whether a newer build is served (offline, it is not).
      navigator.serviceWorker.register('sw.js')
        .then((registration) => { registration.update().catch(() => {}); })
        .then(() => navigator.serviceWorker.ready)
        .then(() => resolve(true), (error) => {
          console.warn('GLYVANTA: the page will not open offline', error);
          resolve(false);
        });
    };
  });
})();
