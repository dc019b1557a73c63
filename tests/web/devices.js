// The page on a phone (upright and turned) and a tablet, by touch alone and
// with a virtual keyboard, and what the page takes of the keyboard and says
// to a screen reader.  Registered by run.js into its list of tests.
'use strict';
const path = require('path');
const { perform, awaitPicture } = require('./journey');

const devices = {
  'phone upright': { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  'phone turned': { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  tablet: { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};

// A tap of one finger at the screen pixel `p`.
async function tap(page, p) {
  const box = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top, scale: r.width / 640 };
  });
  const point = { x: box.x + (p[0] + 0.5) * box.scale, y: box.y + (p[1] + 0.5) * box.scale, id: 0 };
  const session = await page.createCDPSession();
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await session.detach();
}

// What the live region holds, line by line.
const said = (page) => page.$$eval('#announce p', (lines) => lines.map((line) => line.textContent));

// Waits until one of the live region's lines is `text` (a string) or
// matches it (a regular expression).
async function awaitSaid(page, text) {
  const pattern = text instanceof RegExp ? text.source : `^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  try {
    await page.waitForFunction((p) => [...document.querySelectorAll('#announce p')].some((l) => new RegExp(p).test(l.textContent)),
                               { timeout: 30000 }, pattern);
  } catch {
    throw new Error(`the live region never said ${text}; it says ${JSON.stringify(await said(page))}`);
  }
}

// Whether the page cancels a key press like this one dispatched on `target`.
function cancels(page, target, init) {
  return page.$eval(target, (element, init_) => {
    const event = new KeyboardEvent('keydown', { ...init_, bubbles: true, cancelable: true });
    return !element.dispatchEvent(event);
  }, init);
}

// Keys that go to the browser whatever the program waits for.
const browserKeys = [
  { key: 'Tab' }, { key: 'Tab', shiftKey: true }, { key: 'F11' }, { key: 'F12' },
  { key: 'r', ctrlKey: true }, { key: 'w', ctrlKey: true }, { key: 'l', ctrlKey: true },
  { key: 'ArrowLeft', altKey: true }, { key: 'c', metaKey: true },
];
const describe = (init) => ['ctrlKey', 'altKey', 'shiftKey', 'metaKey'].filter((m) => init[m]).map((m) => m.slice(0, -3))
  .concat(init.key).join('+');

function register({ test, withPage, assert, journey, keep }) {
  for (const [name, viewport] of Object.entries(devices)) {
    test(`on a ${name} the whole screen and every control are in view, the controls 44 px or more`, async () => {
      await withPage(async (page) => {
        await page.waitForSelector('body.shown', { timeout: 30000 });
        await page.screenshot({ path: path.join(keep, `page-${name.replace(' ', '-')}.png`) });
        const fit = await page.evaluate(() => {
          const c = document.getElementById('screen');
          const r = c.getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
                   smoothing: getComputedStyle(c).imageRendering,
                   scrollWidth: document.documentElement.scrollWidth };
        });
        const within = fit.left >= 0 && fit.top >= 0 && fit.right <= viewport.width && fit.bottom <= viewport.height;
        assert(within, `the screen at ${JSON.stringify(fit)} is not all within ${viewport.width} x ${viewport.height}`);
        assert(fit.scrollWidth <= viewport.width, `the page scrolls sideways (${fit.scrollWidth} px wide)`);
        const scale = fit.width / 640;
        assert(Math.abs(fit.height / 480 - scale) < 0.01, `the screen is ${fit.width} x ${fit.height}, not 4:3`);
        if (scale >= 1) {
          assert(Number.isInteger(scale) && fit.smoothing === 'pixelated',
                 `at scale ${scale} the screen is drawn with ${fit.smoothing}`);
        } else {
          // The largest scale that fits: the screen touches two sides of its room.
          const room = await page.$eval('#stage', (s) => {
            const style = getComputedStyle(s);
            return [s.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
                    s.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)];
          });
          assert(Math.min(room[0] / 640, room[1] / 480) - scale < 0.01,
                 `the screen at scale ${scale} could be larger in ${room.join(' x ')}`);
          assert(fit.smoothing === 'auto', `at scale ${scale} the screen is drawn with ${fit.smoothing}, not smoothed`);
        }
        // A folded menu opens; then every control is in view, none over the screen.
        if (await page.$eval('#menu-button', (b) => getComputedStyle(b).display !== 'none')) await page.tap('#menu-button');
        const controls = await page.$$eval('#top button, #key-entry:not([hidden]) button', (buttons) =>
          buttons.filter((b) => b.getClientRects().length).map((b) => {
            const r = b.getBoundingClientRect();
            return { id: b.id, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
          }));
        assert(controls.length >= 6, `only ${controls.map((c) => c.id)} are shown`);
        for (const c of controls) {
          assert(c.right - c.left >= 44 && c.bottom - c.top >= 44, `${c.id} is ${c.right - c.left} x ${c.bottom - c.top}`);
          assert(c.left >= 0 && c.right <= viewport.width && c.top >= 0 && c.bottom <= viewport.height,
                 `${c.id} is out of view`);
        }
      }, { viewport });
    });
  }

  test('on a phone, by touch and its virtual keyboard alone: every screen, teaching, recognising, the end', async () => {
    await withPage(async (page) => {
      const keyEntry = () => page.$eval('#key-entry', (e) => ({
        shown: !e.hidden, typing: !document.getElementById('key-typing').hidden,
        focused: document.activeElement === document.getElementById('key-field'),
      }));
      const awaitKeyWait = async (typing) => {
        await page.waitForSelector('#key-entry:not([hidden])', { timeout: 30000 });
        const entry = await keyEntry();
        assert(entry.typing === typing, `the key field is ${entry.typing ? 'shown' : 'hidden'} at this key wait`);
        assert(!typing || entry.focused, 'the key field does not have the focus');
      };
      await page.waitForSelector('body.graphics', { timeout: 30000 });
      const scale = await page.$eval('#screen', (c) => c.getBoundingClientRect().width / 640);
      assert(scale < 1, `the screen is at scale ${scale} on the phone`);
      // The presses after the strokes in the teach area (the second Teach)
      // and in the draw area (Recognize).
      const pressAfterStroke = (inTeachArea) => journey.findIndex((a, k) =>
        k > 0 && journey[k - 1].kind === 'drag' && a.kind === 'click' && (journey[k - 1].path[0][0] >= 320) === inTeachArea);
      const taught = pressAfterStroke(true), recognised = pressAfterStroke(false);
      for (let k = 0; k < journey.length; ++k) {
        const action = journey[k];
        if (action.kind === 'key' && action.key === 'L') {
          // The teach prompt: the field takes what a virtual keyboard types.
          await awaitKeyWait(true);
          const session = await page.createCDPSession();
          await session.send('Input.insertText', { text: 'L' });
          await session.detach();
        } else if (action.kind === 'key') {
          // The opening and the closing screen wait for a key: a tap is one
          // (where the pointer starts).
          await awaitKeyWait(false);
          await tap(page, journey.start);
        } else if (action.kind === 'click') {
          await tap(page, action.path[0]);
        } else {
          // A drag at a scale under 1 paints where the finger went: the picture says so.
          await perform(page, action, 'touch');
        }
        if (action.pixels) await awaitPicture(page, action, `phone-${String(k).padStart(2, '0')}`, keep);
        if (action.screen === 'menu') {
          assert(!(await keyEntry()).shown, 'the Enter button stays up on the menu');
          await awaitSaid(page, 'Main menu');
        }
        if (action.screen === 'help') await awaitSaid(page, 'Help');
        if (action.screen === 'credits') await awaitSaid(page, 'Credits');
        if (action.screen === 'workbench') await awaitSaid(page, 'Workbench');
        if (action.kind === 'key' && action.key === 'L') {
          await awaitSaid(page, 'Enter the character -->');
          await awaitSaid(page, 'Character accepted!! Now,draw it in Teach Area');
        }
        if (k === taught) await awaitSaid(page, 'Character successfully taught..');
        if (k === recognised) {
          await awaitSaid(page, 'Recognized character is --> L');
          await awaitSaid(page, /^Percentage of matching --> \d+$/);
        }
        if (action.screen === 'closing') await awaitSaid(page, 'Closing screen');
      }
      await page.waitForSelector('body.ended #start-again', { visible: true, timeout: 30000 });
      const ended = await page.$eval('#ended', (e) => e.textContent);
      assert(ended.includes('GLYVANTA has ended. Your files are kept.'), `the end says ${JSON.stringify(ended)}`);
      assert(!(await keyEntry()).shown, 'the Enter button stays up after the end');
      // The program has ended: no key is the page's any more.
      for (const init of [{ key: 'r', ctrlKey: true }, { key: 'F5' }, { key: 'Enter' }, { key: 'a' }])
        assert(!(await cancels(page, 'body', init)), `${describe(init)} is cancelled after the end`);
    }, { viewport: devices['phone upright'] });
  });

  test('the screen takes only the program\'s keys: Tab leaves it, the browser keeps F11, F12 and its shortcuts',
       async () => {
    await withPage(async (page) => {
      await page.waitForSelector('#key-entry:not([hidden])', { timeout: 30000 });
      // The name a screen reader gives the screen, from the browser's accessibility tree.
      const node = await page.accessibility.snapshot({ root: await page.$('#screen') });
      assert(node && node.name === 'GLYVANTA screen', `the screen is named ${JSON.stringify(node && node.name)}`);
      for (const init of browserKeys)
        assert(!(await cancels(page, '#screen', init)), `${describe(init)} is cancelled on the screen`);
      // The program's own keys are its while it runs.
      for (const init of [{ key: 'F1' }, { key: 'Escape' }, { key: 'x' }])
        assert(await cancels(page, '#screen', init), `${describe(init)} reaches the browser`);
      // Tab and Shift+Tab move the focus off the screen (to a control put
      // after it for the test, and to the page's control before it).
      await page.evaluate(() => {
        const after = document.createElement('button');
        after.id = 'after-screen';
        document.getElementById('stage').after(after);
      });
      for (const [keys, where] of [[['Tab'], 'after'], [['Shift', 'Tab'], 'before']]) {
        await page.focus('#screen');
        for (const key of keys) await page.keyboard.down(key);
        for (const key of keys.reverse()) await page.keyboard.up(key);
        const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
        assert(focused !== 'screen' && focused !== 'BODY', `Tab ${where} the screen leaves the focus on ${focused}`);
        const outline = await page.$eval('#screen', (c) => {
          c.focus();
          return getComputedStyle(c).outlineStyle;
        });
        assert(outline !== 'none', 'the focused screen has no focus ring');
      }
      // Alt+Enter is the page's full screen.
      assert(await cancels(page, '#screen', { key: 'Enter', altKey: true }), 'Alt+Enter reaches the browser');
      await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
      // The page's Enter button ends the opening screen's wait.
      await page.click('#enter-key');
      await page.waitForSelector('#key-entry[hidden]', { timeout: 30000 });
      await awaitSaid(page, 'Main menu');
    });
  });
}

module.exports = { register, devices, tap, awaitSaid };
