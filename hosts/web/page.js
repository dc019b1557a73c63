// The page's start: the program's module made and run with the page's side
// of the web host, which its calls reach as Module.glyvanta (the canvas,
// the waits, the stored files, the keys, what the screen says), and every
// part of the page wired to its elements.  The console panel and the end of
// the program are this module's own.
import createGlyvanta from './glyvanta.js';
import { $ } from './dom.js';
import { program, stats, attach, wait } from './program.js';
import { fit, startGraphics, stopGraphics, present, wireScreen } from './screen.js';
import { files, prepareFolder, startStorage } from './storage.js';
import { consoleKey, wireKeys } from './keys.js';
import { keyWait, wireTouch } from './touch.js';
import { announce } from './announce.js';
import { wireMenu } from './menu.js';
import { wireButtons } from './buttons.js';
import { wireLoads } from './loads.js';
import { wireTemplates } from './templates.js';
import { offline, keepOffline } from './offline.js';

// ---- console ------------------------------------------------------------------
const consoleWrite = (text) => { $('console').textContent += text; };

// ---- the end --------------------------------------------------------------------
const ended = (exitStatus) => {
  program.running = false;
  document.body.classList.add('ended');
  program.exitStatus = exitStatus;
  $('start-again').focus();
};

const haltWithoutGraphics = (reason) => {
  consoleWrite('Graphics error: ' + reason + '\nPress any key to halt:');
  document.addEventListener('keydown', () => ended(1), { once: true });
};

// What the web host calls (hosts/web/web_host.cpp).
const host = {
  startGraphics, stopGraphics, present, consoleWrite, ended, keyWait, announce, wait, consoleKey,
  files: { opening: files.opening, closed: files.closed },
};

// What the browser tests and the benchmarks read of the page.
window.glyvanta = { stats, offline };

const start = () => {
  startStorage();
  wireScreen();
  wireKeys();
  wireTouch();
  wireMenu();
  wireButtons();
  wireLoads();
  wireTemplates();
  $('start-again').addEventListener('click', () => location.reload());
  if (typeof WebAssembly !== 'object') {
    haltWithoutGraphics('This browser has no WebAssembly');
    return;
  }
  const module = {
    glyvanta: host,
    print: (line) => consoleWrite(line + '\n'),
    printErr: (line) => console.warn(line),
    onAbort: (what) => consoleWrite('\n' + what + '\n'),
    preRun: [() => prepareFolder(module.FS)],
    onRuntimeInitialized: () => {
      attach(module);
      fit();
      keepOffline();
    },
  };
  createGlyvanta(module).catch((error) => consoleWrite('\n' + error + '\n'));
};

start();
