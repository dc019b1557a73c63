// What the page knows of the program: whether it runs and what it shows,
// its module once it has started, the waits it asks for, and the figures
// the benchmarks read.
export const program = {
  // From the page's start until the program has ended.
  running: true,
  // Whether the program shows its screen (else it talks through the console).
  graphics: false,
  // Whether the program waits for a key, and the name of its screen.
  waitingForKey: false,
  screen: '',
  exitStatus: undefined,
};

// The program's module (its exports, memory and file system), once its
// runtime is there; null before.
export let wasm = null;
let attached = null;
export const started = new Promise((resolve) => { attached = resolve; });
export const attach = (module) => {
  wasm = module;
  attached(module);
};

// Figures for the benchmarks: when the first frame came, how long the
// program has waited in all, and when it last opened and closed DataBase.dat.
export const stats = { firstFrameMs: 0, waitedMs: 0, database: {} };

// ---- waiting ------------------------------------------------------------------
// A turn for the page through a message channel costs far less than a
// timer, which a browser holds back to at least 4 ms.
const channel = new MessageChannel();
const turns = [];
channel.port1.onmessage = () => { const next = turns.shift(); if (next) next(); };
const nextTurn = (then) => { turns.push(then); channel.port2.postMessage(0); };
const inputWaiters = [];
// Ends the waits that input ends: the page calls it with each input it hands over.
export const inputCame = () => { for (const wake of inputWaiters.splice(0)) wake(); };
// The timer ends this much before the deadline; turns take the rest.
const timerMargin = 2;

// Waits `ms` milliseconds, or less: until input comes when `onInput`, until
// the next display frame when `onFrame`.  0 only gives the page its turn;
// Infinity, with `onInput`, sets no timer at all.
export const wait = (ms, onInput, onFrame) => new Promise((resolve_) => {
  const begun = performance.now();
  const resolve = () => { stats.waitedMs += performance.now() - begun; resolve_(); };
  if (ms <= 0) { nextTurn(resolve); return; }
  const deadline = performance.now() + ms;
  let done = false, timer = 0, frame = 0;
  const finish = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    if (frame) cancelAnimationFrame(frame);
    const at = inputWaiters.indexOf(finish);
    if (at >= 0) inputWaiters.splice(at, 1);
    resolve();
  };
  const spin = () => {
    if (done) return;
    if (performance.now() >= deadline) finish(); else nextTurn(spin);
  };
  if (onFrame) frame = requestAnimationFrame(finish);
  // A wait that input ends needs no precision: the timer alone ends it.
  if (onInput) {
    inputWaiters.push(finish);
    if (Number.isFinite(ms)) timer = setTimeout(finish, ms);
  } else if (ms > timerMargin) {
    timer = setTimeout(spin, ms - timerMargin);
  } else {
    spin();
  }
});
