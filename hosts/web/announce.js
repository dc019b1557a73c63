// The screen in words for a screen reader: the web host hands over each
// screen's name as it appears and each message's text as the program
// writes it, and a polite live region reads them out in order.
(function () {
  'use strict';
  const page = Module.glyvanta;
  // The lines the region keeps; older ones have long been read.
  const kept = 6;
  page.screen = '';

  page.announce = (text, screen) => {
    if (screen) {
      page.screen = text;
      document.body.dataset.screen = text;
    }
    const region = document.getElementById('announce');
    if (!region) return;
    const line = document.createElement('p');
    line.textContent = text;
    region.append(line);
    while (region.childElementCount > kept) region.firstElementChild.remove();
  };
})();
