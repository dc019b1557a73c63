// The program's screen on the page's canvas: its pictures, its size on the
// page, the full screen, the pointer handed to the program, and screenshots.
import { $ } from './dom.js';
import { program, wasm, stats, inputCame } from './program.js';
import { download } from './status.js';

const width = 640, height = 480;
let context = null, image = null, arrowShown = false;
export const canvas = () => $('screen');

// The screen in the space the page gives it (the stage, or the full
// screen), centred: at the largest whole-number scale that fits, pixel
// for pixel; where not even 640 × 480 fits, at the largest scale under 1
// that does, smoothed so that one-pixel lines stay visible.
export const fit = () => {
  const stage = $('stage');
  const box = getComputedStyle(stage);
  const across = stage.clientWidth - parseFloat(box.paddingLeft) - parseFloat(box.paddingRight);
  const down = stage.clientHeight - parseFloat(box.paddingTop) - parseFloat(box.paddingBottom);
  const fits = Math.min(across / width, down / height);
  if (!(fits > 0)) return;
  const whole = Math.floor(fits);
  const scale = whole >= 1 ? whole : Math.floor(fits * 1000) / 1000;
  const style = canvas().style;
  style.width = width * scale + 'px';
  style.height = height * scale + 'px';
  canvas().classList.toggle('smooth', whole < 1);
};

export const toggleFullScreen = () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else if ($('stage').requestFullscreen) $('stage').requestFullscreen().catch(() => {});
  canvas().focus();
};

// ---- pointer ------------------------------------------------------------------
const kinds = { move: 0, press: 1, release: 2 };
// Where the pointer was last seen, for a program that starts after it moved.
let lastPointer = null;
const sendPointer = (kind, event, button) => {
  lastPointer = { clientX: event.clientX, clientY: event.clientY };
  if (!wasm) return;
  const box = canvas().getBoundingClientRect();
  wasm._glyvanta_web_pointer(kinds[kind], event.clientX - box.left, event.clientY - box.top,
                             box.width, box.height, button);
  inputCame();
};

export const movePointer = (event) => sendPointer('move', event, 0);

// A click of the left button at a client position (clientX, clientY), as a
// mouse's click there hands it over: the pointer moves there, and the
// button goes down and up.
export const clickAt = (position) => {
  sendPointer('move', position, 0);
  sendPointer('press', position, 1);
  sendPointer('release', position, 1);
};

// A pen or one finger is the left button; a second finger makes it the
// right button until the fingers lift.
const touches = new Map();
let touchButton = 0;
// A mouse's buttons as the browser reports them with every pointer event
// (a second button pressed while one is held comes as a move).
let mouseButtons = 0;
const onMouse = (event) => {
  const held = event.buttons & 7;
  let pressed = false;
  for (const bit of [1, 2, 4]) {
    if ((held & bit) === (mouseButtons & bit)) continue;
    sendPointer(held & bit ? 'press' : 'release', event, bit);
    pressed = true;
  }
  mouseButtons = held;
  if (!pressed) sendPointer('move', event, 0);
};

const onPointerDown = (event) => {
  canvas().focus();
  event.preventDefault();
  if (event.pointerType === 'mouse') { onMouse(event); return; }
  canvas().setPointerCapture(event.pointerId);
  touches.set(event.pointerId, event);
  if (touches.size === 1) {
    touchButton = 1;
    sendPointer('press', event, 1);
  } else if (touches.size === 2 && touchButton === 1) {
    // At the first finger, which goes on steering the pointer.
    const first = touches.values().next().value;
    sendPointer('release', first, 1);
    touchButton = 2;
    sendPointer('press', first, 2);
  }
};
const onPointerMove = (event) => {
  const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
  if (event.pointerType === 'mouse') {
    if (moves.length > 1 && (event.buttons & 7) === mouseButtons) {
      for (const move of moves) sendPointer('move', move, 0);
    } else {
      onMouse(event);
    }
    return;
  }
  if (!touches.has(event.pointerId)) return;
  touches.set(event.pointerId, event);
  if (touches.keys().next().value !== event.pointerId) return;
  if (moves.length > 1) for (const move of moves) sendPointer('move', move, 0);
  else sendPointer('move', event, 0);
};
const onPointerUp = (event) => {
  if (event.pointerType === 'mouse') { onMouse(event); return; }
  if (!touches.delete(event.pointerId)) return;
  if (touches.size === 0 && touchButton) {
    sendPointer('release', event, touchButton);
    touchButton = 0;
  }
};

// ---- the program's pictures -----------------------------------------------------
let settleShown = null;
// Settles once the page shows the program's first frame, or once the program
// has started without a screen to show it on.
export const firstFrame = new Promise((resolve) => { settleShown = resolve; });

// '' once the canvas shows the program's screen; else why it cannot.
export const startGraphics = () => {
  if (!context) {
    let made = null;
    try { made = canvas().getContext('2d', { alpha: false }); } catch { made = null; }
    if (!made) {
      settleShown();
      return 'This browser has no 2D canvas';
    }
    context = made;
    image = context.createImageData(width, height);
  }
  program.graphics = true;
  document.body.classList.add('graphics');
  fit();
  if (lastPointer) sendPointer('move', lastPointer, 0);
  canvas().focus();
  return '';
};

export const stopGraphics = () => {
  program.graphics = false;
  arrowShown = false;
  document.body.classList.remove('graphics', 'arrow');
  if (context) { context.fillStyle = '#000'; context.fillRect(0, 0, width, height); }
};

// The picture at `pixels` in the program's memory (RGBA, 640 × 480).
const pictureAt = (pixels) => wasm.HEAPU8.subarray(pixels, pixels + width * height * 4);

export const present = (pixels, pointerShown) => {
  image.data.set(pictureAt(pixels));
  context.putImageData(image, 0, 0);
  if (!stats.firstFrameMs) {
    stats.firstFrameMs = performance.now();
    document.body.classList.add('shown');
    settleShown();
  }
  if (!!pointerShown !== arrowShown) {
    arrowShown = !!pointerShown;
    document.body.classList.toggle('arrow', arrowShown);
  }
};

// The screen without the pointer, as GLYVANTA-0001.png, ... counted within the page.
export const screenshot = () => {
  if (!wasm) return;
  const pixels = wasm._glyvanta_web_screenshot_pixels();
  const name = wasm.UTF8ToString(wasm._glyvanta_web_screenshot_name());
  const shot = document.createElement('canvas');
  shot.width = width;
  shot.height = height;
  const shotContext = shot.getContext('2d');
  const data = shotContext.createImageData(width, height);
  data.data.set(pictureAt(pixels));
  shotContext.putImageData(data, 0, 0);
  shot.toBlob((blob) => download(blob, name), 'image/png');
  canvas().focus();
};

// A copy of the screen without the pointer, as a screenshot shows it (four
// bytes a pixel); null before the program's module is there.
export const screenPixels = () => (wasm ? pictureAt(wasm._glyvanta_web_screenshot_pixels()).slice() : null);

export const wireScreen = () => {
  const screen = canvas();
  screen.addEventListener('pointerdown', onPointerDown);
  screen.addEventListener('pointermove', onPointerMove);
  screen.addEventListener('pointerup', onPointerUp);
  screen.addEventListener('pointercancel', onPointerUp);
  screen.addEventListener('contextmenu', (event) => event.preventDefault());
  $('fullscreen').addEventListener('click', toggleFullScreen);
  $('screenshot').addEventListener('click', () => screenshot());
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  // The stage changes size with the page and with what shows around it.
  if (typeof ResizeObserver === 'function') new ResizeObserver(fit).observe($('stage'));
  screen.focus();
  fit();
};
