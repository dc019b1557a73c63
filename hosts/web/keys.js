// The page's keys: the program takes only the keys it knows, and only
// while it runs; focus keys, the browser's own keys and its shortcuts stay
// the browser's.  Which keys the program knows comes from the PC key table
// (web_keys.js, made at build time) and, for typed characters, from the
// key's name being one character; the page decides at once and never asks
// the program, which may be asleep.
import { pcKeys } from './web_keys.js';
import { program, wasm, inputCame } from './program.js';
import { canvas, toggleFullScreen, screenshot } from './screen.js';

const tableIndex = new Map(pcKeys.map((name, index) => [name, index]));
// Keys of the table that stay the browser's: Tab moves the focus.
const browserKeys = new Set(['Tab', 'F11', 'F12']);
const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock']);

// A shortcut of the browser's: with Ctrl, Meta or Alt (AltGr types).
const isShortcut = (event) =>
  event.ctrlKey || event.metaKey || (event.altKey && !event.getModifierState('AltGraph'));
const isCharacter = (key) => [...key].length === 1;

// Hands the program a key of the table by its name.
export const sendKey = (name) => {
  if (!tableIndex.has(name) || !wasm) return false;
  wasm._glyvanta_web_key(tableIndex.get(name));
  inputCame();
  return true;
};
// Hands the program every character of typed text, each as its code point.
export const sendText = (text) => {
  if (!wasm) return false;
  for (const character of text) wasm._glyvanta_web_character(character.codePointAt(0));
  inputCame();
  return true;
};

// Whether the program takes this key press now: the page then keeps it
// from the browser.
export const programKey = (event) =>
  program.running && !browserKeys.has(event.key) && !isShortcut(event) &&
  (tableIndex.has(event.key) || isCharacter(event.key));

// ---- without a display: the console's keys ----------------------------------
const consoleKeys = [];
let consoleWaiter = null;
// The next key typed while the program talks through the console.
export const consoleKey = () => new Promise((resolve) => {
  if (consoleKeys.length) resolve(consoleKeys.shift()); else consoleWaiter = resolve;
});
const consoleCode = (key) => {
  const named = { Enter: 13, Escape: 27, Backspace: 8 };
  if (key in named) return named[key];
  return isCharacter(key) ? key.codePointAt(0) & 255 : 0;
};
const typeOnConsole = (key) => {
  const code = consoleCode(key);
  if (consoleWaiter) { const wake = consoleWaiter; consoleWaiter = null; wake(code); } else consoleKeys.push(code);
};

// ---- the canvas's keys ----------------------------------------------------------
// Keys typed into the page's own buttons and fields never reach the program
// from here (the key field hands its own over).
const forProgram = (event) => event.target === canvas() || event.target === document.body;

let screenshotKeyDown = false;
const onKeyDown = (event) => {
  if (!program.running || !forProgram(event)) return;
  // Alt+Enter is the full screen, as on the desktop.
  if (event.altKey && event.key === 'Enter') { event.preventDefault(); toggleFullScreen(); return; }
  if (event.key === 'PrintScreen') {
    event.preventDefault();
    if (!screenshotKeyDown) screenshot();
    screenshotKeyDown = true;
    return;
  }
  if (modifierKeys.has(event.key) || !programKey(event)) return;
  event.preventDefault();
  if (!program.graphics) typeOnConsole(event.key);
  else if (!sendKey(event.key)) sendText(event.key);
};
const onKeyUp = (event) => {
  if (event.key !== 'PrintScreen' || !program.running || !forProgram(event)) return;
  // Some systems hand the page only the release of PrtSc.
  if (!screenshotKeyDown) screenshot();
  screenshotKeyDown = false;
};

export const wireKeys = () => {
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('keyup', onKeyUp);
};
