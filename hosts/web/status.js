// What the page tells the user beside the screen: the status line, the
// reasons of failures, and the files it hands over as downloads.
import { $ } from './dom.js';

// A status line stays a few seconds.
const shownMs = 6000;
let statusTimer = 0;
export const status = (text) => {
  $('status').textContent = text || '';
  clearTimeout(statusTimer);
  if (text) statusTimer = setTimeout(() => { $('status').textContent = ''; }, shownMs);
};

// The reason a failure gives, in words.
export const reason = (error) => (error && error.message) || String(error);

// A handler of a failure of `what`: the console has the error, the status line the reason.
export const failed = (what) => (error) => {
  console.warn('GLYVANTA: ' + what, error);
  status(what + ': ' + reason(error) + '.');
};

export const download = (blob, name) => {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
};
