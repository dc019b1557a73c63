// The page's start: the program's module made and run with the page's side
// of the web host, which its calls reach as Module.glyvanta (the canvas,
// the waits, the stored files, the keys, what the screen says), and every
// part of the page wired to its elements.  The console panel and the end of
// the program are this module's own.
import createGlyvanta from './glyvanta.js';
import { $ } from './dom.js';
import { program, stats, attach, wait } from './program.js';
import { fit, startGraphics, stopGraphics, present, wireScreen, firstFrame } from './screen.js';
import { files, prepareFolder, startStorage } from './storage.js';
import { consoleKey, wireKeys } from './keys.js';
import { keyWait, wireTouch } from './touch.js';
import { announce } from './announce.js';
import { wireMenu } from './menu.js';
import { wireButtons } from './buttons.js';
import { wireLoads, startChecker } from './loads.js';
import { wireTemplates, startTemplates } from './templates.js';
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

// What the page needs only after its first frame: the workers of the load's
// check and of the Templates panel, which hold glyvanta-db's code (a module
// of its own, that the first frame does without), and then the service
// worker, once every file the page may still load has come, so that a newer
// build's worker, which takes over at once, never mixes its files with this
// build's.  They start in a task of their own after the frame's, and run
// on other cores.
const afterFirstFrame = async () => {
  await firstFrame;
  await new Promise((later) => setTimeout(later, 0));
  await Promise.all([startChecker(), startTemplates()]);
  keepOffline();
};

const wire = () => {
  startStorage();
  wireScreen();
  wireKeys();
  wireTouch();
  wireMenu();
  wireButtons();
  wireLoads();
  wireTemplates();
  $('start-again').addEventListener('click', () => location.reload());
};

const start = () => {
  if (typeof WebAssembly !== 'object') {
    wire();
    haltWithoutGraphics('This browser has no WebAssembly');
    return;
  }
  const module = {
    glyvanta: host,
    print: (line) => consoleWrite(line + '\n'),
    printErr: (line) => console.warn(line),
    onAbort: (what) => consoleWrite('\n' + what + '\n'),
    preRun: [() => prepareFolder(module.FS)],
    // The program's WebAssembly as index.html fetched and compiled it.
    instantiateWasm: (imports, receive) => {
      window.glyvantaWasm
        .then((compiled) => WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled)))
        .catch((error) => consoleWrite('\n' + error + '\n'));
      return {};
    },
    onRuntimeInitialized: () => {
      attach(module);
      fit();
    },
  };
  // What the browser tests and the benchmarks read of the page: its
  // figures, whether it keeps offline, and the program's module.
  window.glyvanta = { stats, offline, module };
  // The program's module first, so that it instantiates its WebAssembly
  // while the page wires its parts: the program runs only once that is done.
  createGlyvanta(module).catch((error) => consoleWrite('\n' + error + '\n'));
  wire();
  afterFirstFrame();
};

start();
