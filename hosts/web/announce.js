// The screen in words for a screen reader: the web host hands over each
// screen's name as it appears and each message's text as the program
// writes it, and a polite live region reads them out in order.
import { $ } from './dom.js';
import { program } from './program.js';

// The lines the region keeps; older ones have long been read.
const kept = 6;

export const announce = (text, screen) => {
  if (screen) {
    program.screen = text;
    document.body.dataset.screen = text;
  }
  const region = $('announce');
  if (!region) return;
  const line = document.createElement('p');
  line.textContent = text;
  region.append(line);
  while (region.childElementCount > kept) region.firstElementChild.remove();
};
