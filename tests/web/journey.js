// Playing a journey that the headless host played first (journey.json and its
// pictures, from glyvanta_web_expected) in the page, as a user would: keys,
// clicks and strokes, and after each action waiting until the canvas shows
// what the headless host showed then.
'use strict';
const fs = require('fs');
const path = require('path');

function loadJourney(folder) {
  const { start, actions } = JSON.parse(fs.readFileSync(path.join(folder, 'journey.json'), 'utf8'));
  for (const action of actions)
    if (action.picture) action.pixels = fs.readFileSync(path.join(folder, action.picture));
  actions.start = start;
  return actions;
}

// Where on the page the screen's top-left corner is, and how many CSS pixels
// a screen pixel takes (the canvas's scale).
async function canvasOrigin(page) {
  return page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return { x: box.left, y: box.top, scale: box.width / 640 };
  });
}

// Every pixel step along the stroke's straight legs, so that the program's
// polls find the pointer at each position of the line.
function strokePositions(corners) {
  const positions = [corners[0].slice()];
  for (let k = 1; k < corners.length; ++k) {
    const [x0, y0] = corners[k - 1];
    const [x1, y1] = corners[k];
    const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0));
    for (let i = 1; i <= steps; ++i)
      positions.push([Math.round(x0 + ((x1 - x0) * i) / steps), Math.round(y0 + ((y1 - y0) * i) / steps)]);
  }
  return positions;
}

// A key as the browser hands it over: named keys through puppeteer, a
// character as a key that types it.
async function pressKey(page, key) {
  if ([...key].length > 1) {
    await page.keyboard.press(key);
    return;
  }
  const session = await page.createCDPSession();
  await session.send('Input.dispatchKeyEvent', { type: 'keyDown', key, text: key, unmodifiedText: key });
  await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key });
  await session.detach();
}

// The pointer devices a stroke can be made with: the mouse's left or right
// button, one finger, or two fingers (the right button).
const devices = {
  async mouse(page, at, positions, button = 'left') {
    await page.mouse.move(at(positions[0]).x, at(positions[0]).y);
    await page.mouse.down({ button });
    for (const p of positions.slice(1)) await page.mouse.move(at(p).x, at(p).y);
    await page.mouse.up({ button });
  },
  async right(page, at, positions) { await devices.mouse(page, at, positions, 'right'); },
  async touch(page, at, positions) {
    const session = await page.createCDPSession();
    const touch = (type, points) => session.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const point = (p, id = 0) => ({ x: at(p).x, y: at(p).y, id });
    await touch('touchStart', [point(positions[0])]);
    for (const p of positions.slice(1)) await touch('touchMove', [point(p)]);
    await touch('touchEnd', []);
    await session.detach();
  },
  async twoFingers(page, at, positions) {
    const session = await page.createCDPSession();
    const touch = (type, points) => session.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const pair = (p) => [{ x: at(p).x, y: at(p).y, id: 0 }, { x: at(p).x + 40, y: at(p).y + 40, id: 1 }];
    await touch('touchStart', [pair(positions[0])[0]]);
    await touch('touchStart', pair(positions[0]));
    for (const p of positions.slice(1)) await touch('touchMove', pair(p));
    await touch('touchEnd', []);
    await session.detach();
  },
};

async function perform(page, action, device = 'mouse') {
  const origin = await canvasOrigin(page);
  const at = (p) => ({ x: origin.x + (p[0] + 0.5) * origin.scale, y: origin.y + (p[1] + 0.5) * origin.scale });
  if (action.kind === 'key') {
    await page.focus('#screen');
    await pressKey(page, action.key);
  } else if (action.kind === 'click') {
    await page.mouse.move(at(action.path[0]).x, at(action.path[0]).y);
    // Press and release at once: the host keeps both for the program's polls.
    await page.mouse.down();
    await page.mouse.up();
  } else {
    await devices[device](page, at, strokePositions(action.path));
  }
}

// Puts the expected picture into the page, with the pixels that may differ masked.
async function expect(page, action) {
  await page.evaluate((base64, ignore) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const mask = new Uint8Array(640 * 480);
    for (const [left, top, right, bottom] of ignore)
      for (let y = top; y <= bottom; ++y) mask.fill(1, y * 640 + left, y * 640 + right + 1);
    window.glyvantaExpected = { bytes, mask };
    window.glyvantaDiffering = (() => {
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
      const { bytes: want, mask: skip } = window.glyvantaExpected;
      let differing = 0;
      for (let k = 0; k < 640 * 480; ++k) {
        if (skip[k]) continue;
        if (data[4 * k] !== want[3 * k] || data[4 * k + 1] !== want[3 * k + 1] || data[4 * k + 2] !== want[3 * k + 2])
          ++differing;
      }
      return differing;
    });
  }, action.pixels.toString('base64'), action.ignore);
}

// Waits until the canvas shows the action's expected picture; throws, with
// the number of differing pixels, when it does not come.
async function awaitPicture(page, action, label, keep) {
  await expect(page, action);
  const patience = action.kind === 'key' && action.key === 'Enter' ? 90000 : 30000;
  try {
    await page.waitForFunction(() => window.glyvantaDiffering() === 0, { polling: 'raf', timeout: patience });
  } catch {
    const differing = await page.evaluate(() => window.glyvantaDiffering());
    if (keep) await (await page.$('#screen')).screenshot({ path: path.join(keep, label + '.png') });
    throw new Error(`${label}: the canvas differs from the headless host's picture in ${differing} pixels`);
  }
}

// Plays actions[from … to) and checks the picture after each.
// `after(k)`, when given, is called once the picture after action k has come.
async function play(page, actions, { from = 0, to = actions.length, device = 'mouse', name = 'journey', keep, after } = {}) {
  if (from === 0) {
    // The pointer starts where the headless host has it, once the program shows its screen.
    await page.waitForSelector('body.graphics', { timeout: 30000 });
    const origin = await canvasOrigin(page);
    await page.mouse.move(origin.x + (actions.start[0] + 0.5) * origin.scale, origin.y + (actions.start[1] + 0.5) * origin.scale);
  }
  for (let k = from; k < to; ++k) {
    const action = actions[k];
    await perform(page, action, action.kind === 'drag' ? device : 'mouse');
    if (action.pixels) await awaitPicture(page, action, `${name}-${String(k).padStart(2, '0')}`, keep);
    if (after) await after(k);
  }
}

module.exports = { loadJourney, play, perform, expect, awaitPicture };
