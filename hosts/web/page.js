// The page's side of the web host: the canvas, the page's input handed to
// the program in order, the console panel and the page's buttons (the files
// are storage.js's).  Runs before the program's own module code, after the
// key table and before storage.js, loads.js, offline.js, keys.js, touch.js,
// announce.js and menu.js, which build on what it hands them in
// Module.glyvanta.
(function () {
  'use strict';
  const page = {};
  Module.glyvanta = page;
  const $ = (id) => document.getElementById(id);
  const width = 640, height = 480;

  // ---- waiting ------------------------------------------------------------
  // A turn for the page through a message channel costs far less than a
  // timer, which a browser holds back to at least 4 ms.
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => { const next = turns.shift(); if (next) next(); };
  const nextTurn = (then) => { turns.push(then); channel.port2.postMessage(0); };
  const inputWaiters = [];
  const inputCame = () => { for (const wake of inputWaiters.splice(0)) wake(); };
  page.inputCame = inputCame;
  // Whether the program runs: from the page's start until it has ended.
  page.running = true;
  // The timer ends this much before the deadline; turns take the rest.
  const timerMargin = 2;

  // Figures for the benchmarks: when the first frame came, how long the
  // program has waited in all, and when it last opened and closed DataBase.dat.
  const stats = { firstFrameMs: 0, waitedMs: 0, database: {} };
  page.stats = stats;

  page.wait = (ms, onInput, onFrame) => new Promise((resolve_) => {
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
      timer = setTimeout(finish, ms);
    } else if (ms > timerMargin) {
      timer = setTimeout(spin, ms - timerMargin);
    } else {
      spin();
    }
  });

  // ---- the canvas -----------------------------------------------------------
  let context = null, image = null, arrowShown = false;
  const canvas = () => $('screen');
  page.canvas = canvas;
  // Whether the program shows its screen (else it talks through the console).
  page.graphics = false;

  page.startGraphics = () => {
    if (!context) {
      let made = null;
      try { made = canvas().getContext('2d', { alpha: false }); } catch (e) { made = null; }
      if (!made) return 'This browser has no 2D canvas';
      context = made;
      image = context.createImageData(width, height);
    }
    page.graphics = true;
    document.body.classList.add('graphics');
    fit();
    if (lastPointer) sendPointer('move', lastPointer, 0);
    canvas().focus();
    return '';
  };

  page.stopGraphics = () => {
    page.graphics = false;
    arrowShown = false;
    document.body.classList.remove('graphics', 'arrow');
    if (context) { context.fillStyle = '#000'; context.fillRect(0, 0, width, height); }
  };

  page.present = (pixels, pointerShown) => {
    image.data.set(HEAPU8.subarray(pixels, pixels + width * height * 4));
    context.putImageData(image, 0, 0);
    if (!stats.firstFrameMs) {
      stats.firstFrameMs = performance.now();
      document.body.classList.add('shown');
    }
    if (!!pointerShown !== arrowShown) {
      arrowShown = !!pointerShown;
      document.body.classList.toggle('arrow', arrowShown);
    }
  };

  // The screen in the space the page gives it (the stage, or the full
  // screen), centred: at the largest whole-number scale that fits, pixel
  // for pixel; where not even 640 × 480 fits, at the largest scale under 1
  // that does, smoothed so that one-pixel lines stay visible.
  const fit = () => {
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
  page.fit = fit;
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  const toggleFullScreen = page.toggleFullScreen = () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if ($('stage').requestFullscreen) $('stage').requestFullscreen().catch(() => {});
    canvas().focus();
  };

  // ---- pointer ----------------------------------------------------------------
  const kinds = { move: 0, press: 1, release: 2 };
  // Where the pointer was last seen, for a program that starts after it moved.
  let lastPointer = null;
  const sendPointer = (kind, event, button) => {
    lastPointer = { clientX: event.clientX, clientY: event.clientY };
    if (!Module._glyvanta_web_pointer) return;
    const box = canvas().getBoundingClientRect();
    Module._glyvanta_web_pointer(kinds[kind], event.clientX - box.left, event.clientY - box.top,
                                 box.width, box.height, button);
    inputCame();
  };

  page.movePointer = (event) => sendPointer('move', event, 0);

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

  // ---- console ----------------------------------------------------------------
  page.consoleWrite = (text) => { $('console').textContent += text; };
  Module.print = (line) => page.consoleWrite(line + '\n');
  Module.printErr = (line) => console.warn(line);

  // ---- files ------------------------------------------------------------------
  // The files themselves are storage.js's; loads and Start over are loads.js's.
  // A status line stays a few seconds.
  let statusTimer = 0;
  const status = (text) => {
    $('status').textContent = text || '';
    clearTimeout(statusTimer);
    if (text) statusTimer = setTimeout(() => { $('status').textContent = ''; }, 6000);
  };
  page.status = status;
  const download = (blob, name) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  };
  page.download = download;

  // The screen without the pointer, as GLYVANTA-0001.png, ... counted within the page.
  page.screenshot = () => {
    if (!Module._glyvanta_web_screenshot_pixels) return;
    const pixels = Module._glyvanta_web_screenshot_pixels();
    const name = UTF8ToString(Module._glyvanta_web_screenshot_name());
    const shot = document.createElement('canvas');
    shot.width = width;
    shot.height = height;
    const shotContext = shot.getContext('2d');
    const data = shotContext.createImageData(width, height);
    data.data.set(HEAPU8.subarray(pixels, pixels + width * height * 4));
    shotContext.putImageData(data, 0, 0);
    shot.toBlob((blob) => download(blob, name), 'image/png');
    canvas().focus();
  };

  // ---- start and end ----------------------------------------------------------
  page.ended = (status_) => {
    page.running = false;
    document.body.classList.add('ended');
    page.exitStatus = status_;
    $('start-again').focus();
  };

  const haltWithoutGraphics = (reason) => {
    page.consoleWrite('Graphics error: ' + reason + '\nPress any key to halt:');
    document.addEventListener('keydown', () => page.ended(1), { once: true });
  };

  Module.onRuntimeInitialized = () => fit();
  Module.onAbort = (what) => page.consoleWrite('\n' + what + '\n');

  const wire = () => {
    const screen = canvas();
    screen.addEventListener('pointerdown', onPointerDown);
    screen.addEventListener('pointermove', onPointerMove);
    screen.addEventListener('pointerup', onPointerUp);
    screen.addEventListener('pointercancel', onPointerUp);
    screen.addEventListener('contextmenu', (event) => event.preventDefault());
    $('fullscreen').addEventListener('click', toggleFullScreen);
    $('screenshot').addEventListener('click', () => page.screenshot());
    $('start-again').addEventListener('click', () => location.reload());
    screen.focus();
    // The stage changes size with the page and with what shows around it.
    if (typeof ResizeObserver === 'function') new ResizeObserver(fit).observe($('stage'));
    fit();
    if (typeof WebAssembly !== 'object') haltWithoutGraphics('This browser has no WebAssembly');
  };
  // Runs `then` once the page's elements are there.
  page.whenReady = (then) => {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', then); else then();
  };
  page.whenReady(wire);
})();
