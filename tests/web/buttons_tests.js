// The page's buttons over the program's: the whole journey by the keyboard
// (a stroke of the pointer for each drawing), what the accessibility tree
// shows, where the buttons stand at scales under and over 1, the touch
// targets under a finger, and that the layer changes no pixel of the
// program.  Registered by run.js into its list of tests; every wait is on
// what the page shows, each with its own limit.
'use strict';
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { loadJourney, play, perform, awaitPicture } = require('./journey');
const { awaitSaid, devices, tap } = require('./devices');

module.exports = ({ test, withPage, download, assert, assertRecords, journey, keep, work, site }) => {
  const patience = { timeout: 30000 };
  // The table of the program's buttons, as the page has it: an ES module,
  // imported as a copy named .mjs, since a node before 20.19 (Debian 12's
  // 18) takes a .js file outside a "type": "module" package for CommonJS.
  const table = () => {
    const copy = path.join(work, 'web_buttons.mjs');
    fs.copyFileSync(path.join(site, 'web_buttons.js'), copy);
    return import(pathToFileURL(copy).href);
  };
  const keyboard = () => loadJourney(path.join(work, 'expected', 'keyboard'));

  const shownScreen = (page) => page.evaluate(() => document.body.dataset.screen);
  const awaitScreen = (page, name) => page.waitForFunction((n) => document.body.dataset.screen === n &&
    document.querySelectorAll('.program-button').length > 0, patience, name);
  const focusedName = (page) => page.evaluate(() => {
    const f = document.activeElement;
    return f && f.classList.contains('program-button') ? f.textContent : null;
  });

  // Presses Tab until the program's button `name` has the focus.
  async function tabTo(page, name) {
    const seen = [];
    for (let k = 0; k < 16; ++k) {
      await page.keyboard.press('Tab');
      const focused = await focusedName(page);
      if (focused === name) return;
      seen.push(focused);
    }
    throw new Error(`Tab never came to ${name}; it went to ${JSON.stringify(seen)}`);
  }

  // The screen's button whose press point is `point`.
  async function buttonAt(page, point) {
    const { screenButtons } = await table();
    const screen = await shownScreen(page);
    const button = (screenButtons[screen] || []).find((b) => b.press[0] === point[0] && b.press[1] === point[1]);
    assert(button, `no button of ${screen} is pressed at ${point}`);
    return button.name;
  }

  // The client position of the middle of screen pixel `p`.
  const clientAt = async (page, p) => page.$eval('#screen', (c, [x, y]) => {
    const r = c.getBoundingClientRect();
    return { x: r.left + ((x + 0.5) * r.width) / 640, y: r.top + ((y + 0.5) * r.height) / 480 };
  }, p);

  test('by the keyboard alone, a stroke of the pointer for each drawing: teach an L, recognise it, Back, Exit', async () => {
    const actions = keyboard();
    await withPage(async (page, downloads) => {
      await page.waitForSelector('body.graphics', patience);
      const origin = await clientAt(page, actions.start);
      await page.mouse.move(origin.x, origin.y);
      await page.focus('#screen');
      let spaces = 0;
      for (let k = 0; k < actions.length; ++k) {
        const action = actions[k];
        if (action.kind === 'click') {
          const name = await buttonAt(page, action.path[0]);
          await tabTo(page, name);
          if (k === 0 || name === 'Teach') {
            await page.screenshot({ path: path.join(keep, `buttons-focused-${name.replace(' ', '-')}-laptop.png`) });
          }
          // Space for Recognize, Enter for the others.
          if (name === 'Recognize') ++spaces;
          await page.keyboard.press(name === 'Recognize' ? 'Space' : 'Enter');
        } else if (action.kind === 'key') {
          await page.keyboard.press(action.key);
        } else {
          await perform(page, action);
        }
        if (action.pixels) await awaitPicture(page, action, `keyboard-${String(k).padStart(2, '0')}`, keep);
        if (action.screen === 'workbench') {
          await awaitSaid(page, 'Workbench');
          assert(await page.$eval('#drawing-note', (p) => !p.hidden && p.getClientRects().length > 0),
                 'the workbench shows no line that drawing needs a pointer');
        }
        if (action.screen === 'menu') await awaitSaid(page, 'Main menu');
      }
      assert(spaces === 1, 'Recognize was not pressed with Space');
      await awaitSaid(page, 'Recognized character is --> L');
      await page.waitForSelector('body.ended #start-again', { visible: true, timeout: 30000 });
      assertRecords(await download(page, downloads, '#download-db', 'DataBase.dat'), 'L');
      // Each screen named once on each showing, and nothing else said twice in a row.
      const said = await page.evaluate(() => window.glyvantaSaid);
      for (const [screen, times] of [['Main menu', 2], ['Workbench', 1], ['Closing screen', 1]]) {
        const count = said.filter((line) => line === screen).length;
        assert(count === times, `the live region said ${screen} ${count} times: ${JSON.stringify(said)}`);
      }
      for (let k = 1; k < said.length; ++k) assert(said[k] !== said[k - 1], `${said[k]} was said twice`);
      const names = ['Main Program', 'Teach', 'Recognize', 'Back', 'Exit'];
      assert(!said.some((line) => names.includes(line)), `the live region said a button's name: ${JSON.stringify(said)}`);
    }, { script: recordSaid });
  });

  test('the accessibility tree shows each screen\'s buttons by name, in screen order, the focused one focused', async () => {
    const { screenButtons } = await table();
    await withPage(async (page) => {
      const session = await page.createCDPSession();
      const buttonsInTree = async () => {
        const { nodes } = await session.send('Accessibility.getFullAXTree');
        return nodes.filter((n) => !n.ignored && n.role && n.role.value === 'button')
          .map((n) => ({ name: n.name && n.name.value,
                         focused: (n.properties || []).some((p) => p.name === 'focused' && p.value.value) }));
      };
      const check = async (screen) => {
        await awaitScreen(page, screen);
        const tree = await buttonsInTree();
        const wanted = screenButtons[screen].map((b) => b.name);
        const names = tree.map((b) => b.name);
        const first = names.indexOf(wanted[0]);
        assert(first >= 0 && names.slice(first, first + wanted.length).join() === wanted.join(),
               `on ${screen} the tree's buttons are ${JSON.stringify(names)}, not ${JSON.stringify(wanted)} in order`);
        for (const [other, buttons] of Object.entries(screenButtons)) {
          if (other === screen) continue;
          for (const b of buttons) {
            assert(wanted.includes(b.name) || !names.includes(b.name), `on ${screen} the tree shows ${other}'s ${b.name}`);
          }
        }
        return tree;
      };
      await page.waitForSelector('body.graphics', patience);
      await page.focus('#screen');
      await page.keyboard.press('Enter');
      await check('Main menu');
      await tabTo(page, 'Submitted By');
      const focused = (await buttonsInTree()).filter((b) => b.focused).map((b) => b.name);
      assert(focused.join() === 'Submitted By', `the tree's focused button is ${JSON.stringify(focused)}`);
      await page.keyboard.press('Enter');
      for (const [button, screen] of [[null, 'Credits'], ['Back', 'Main menu'], ['Help', 'Help'], ['Back', 'Main menu'],
                                      ['Main Program', 'Workbench']]) {
        if (button) {
          await tabTo(page, button);
          await page.keyboard.press('Enter');
        }
        await check(screen);
      }
      await session.detach();
    });
  });

  // The name of the program's button at screen position `p` (in screen
  // pixels, fractions allowed; by default the middle of pixel p), or null.
  const buttonUnder = (page, [x, y], within = 0.5) => page.$eval('#screen', (c, [px, py]) => {
    const r = c.getBoundingClientRect();
    const e = document.elementFromPoint(r.left + (px * r.width) / 640, r.top + (py * r.height) / 480);
    return e && e.classList.contains('program-button') ? e.textContent : null;
  }, [x + within, y + within]);
  // Lets the hit test find the buttons themselves, which the mouse passes through.
  const hitTestable = '.program-button { pointer-events: auto !important; } .program-button::before { display: none; }';

  for (const [scale, viewport] of [['0.59', { width: 390, height: 844 }], ['1', { width: 1024, height: 768 }],
                                   ['2', { width: 1400, height: 1100 }]]) {
    test(`at scale ${scale} each button covers exactly its picture, and the mouse passes through it`, async () => {
      const { screenButtons } = await table();
      await withPage(async (page) => {
        await page.waitForSelector('body.graphics', patience);
        const shown = await page.$eval('#screen', (c) => (c.getBoundingClientRect().width / 640).toFixed(2));
        assert(Number(shown) === Number(scale), `the screen is at scale ${shown}, not ${scale}`);
        await page.focus('#screen');
        await page.keyboard.press('Enter');
        for (const screen of ['Main menu', 'Workbench']) {
          await awaitScreen(page, screen);
          assert(await buttonUnder(page, screenButtons[screen][0].press) === null, 'the mouse does not pass through');
          const style = await page.addStyleTag({ content: hitTestable });
          // The hit test's point stands for a CSS pixel around it: beside
          // the picture it looks half a screen pixel away, or one CSS pixel
          // where a screen pixel is smaller.
          const away = Math.max(0.5, 1 / Number(scale));
          for (const { name, picture: [l, t, r, b] } of screenButtons[screen]) {
            const box = await page.evaluate((n) => {
              const c = document.getElementById('screen').getBoundingClientRect();
              const e = [...document.querySelectorAll('.program-button')].find((x) => x.textContent === n).getBoundingClientRect();
              const across = c.width / 640, down = c.height / 480;
              return [(e.left - c.left) / across, (e.top - c.top) / down, (e.right - c.left) / across, (e.bottom - c.top) / down];
            }, name);
            const edges = [l, t, r + 1, b + 1];
            assert(box.every((v, k) => Math.abs(v - edges[k]) < 0.05),
                   `at scale ${scale} ${name} covers ${box.map((v) => v.toFixed(2))}, not its picture ${edges}`);
            const middle = [(l + r) >> 1, (t + b) >> 1];
            for (const p of [[l, t], [r, t], [l, b], [r, b], [middle[0], t], [middle[0], b], [l, middle[1]], [r, middle[1]]]) {
              const under = await buttonUnder(page, p);
              assert(under === name, `at scale ${scale} the pixel ${p} of ${name}'s picture is under ${under}`);
            }
            for (const p of [[l - away, middle[1]], [r + 1 + away, middle[1]], [middle[0], t - away], [middle[0], b + 1 + away]]) {
              const under = await buttonUnder(page, p, 0);
              assert(under !== name, `at scale ${scale} the point ${p} beside ${name}'s picture is under it`);
            }
          }
          await style.evaluate((s) => s.remove());
          if (screen === 'Main menu') {
            await tabTo(page, 'Main Program');
            await page.keyboard.press('Enter');
          }
        }
      }, { viewport });
    });
  }

  // From the middle of the button's picture outwards along one axis, how
  // far (CSS px) the button still takes a finger, by 0.25 px steps.
  const reach = (page, name, [dx, dy]) => page.evaluate((n, ddx, ddy) => {
    const button = [...document.querySelectorAll('.program-button')].find((b) => b.textContent === n);
    const r = button.getBoundingClientRect();
    const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
    let d = 0;
    while (d < 200 && document.elementFromPoint(cx + (d + 0.25) * ddx, cy + (d + 0.25) * ddy) === button) d += 0.25;
    return d;
  }, name, dx, dy);

  // The hit test's point stands for a CSS pixel around it: a target's edge
  // is found to within about one CSS pixel and the step of the search.
  const slack = 1.5;
  for (const device of ['phone upright', 'phone turned', 'tablet']) {
    test(`on a ${device} each button takes a finger 44 x 44 px as far as its room allows, never over the areas`, async () => {
      const { screenButtons } = await table();
      await withPage(async (page) => {
        await page.waitForSelector('body.graphics', patience);
        assert(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), 'the pointer is not coarse');
        const scale = await page.$eval('#screen', (c) => c.getBoundingClientRect().width / 640);
        await page.waitForSelector('#key-entry:not([hidden])', patience);
        await tap(page, [320, 240]);
        const figures = [];
        for (const screen of ['Main menu', 'Workbench']) {
          await awaitScreen(page, screen);
          for (const { name, picture: [l, t, r, b], room } of screenButtons[screen]) {
            const [left, right, up, down] = await Promise.all([[-1, 0], [1, 0], [0, -1], [0, 1]]
              .map((dir) => reach(page, name, dir)));
            // Each way: 22 px from the middle, or the picture's half if more,
            // and no further than the room; to within the hit test's step.
            const want = (half, room_) => Math.min(Math.max(22, half), half + room_ * scale);
            const halfAcross = ((r - l + 1) * scale) / 2, halfDown = ((b - t + 1) * scale) / 2;
            for (const [got, wanted, way] of [[left, want(halfAcross, l - room[0]), 'left'],
                                              [right, want(halfAcross, room[2] - r), 'right'],
                                              [up, want(halfDown, t - room[1]), 'up'],
                                              [down, want(halfDown, room[3] - b), 'down']]) {
              assert(Math.abs(got - wanted) <= slack, `${name} on the ${device} takes a finger ${got} px ${way}, not ${wanted}`);
            }
            figures.push(`${name} ${(left + right).toFixed(1)} x ${(up + down).toFixed(1)}`);
          }
          if (screen === 'Workbench') {
            // The draw and teach areas are the screen's, to their edges.
            for (let y = 81; y <= 237; y += 4) {
              for (const x of [51, 150, 257, 381, 480, 587]) {
                const under = await buttonUnder(page, [x, y]);
                assert(under === null, `the pixel ${x}, ${y} by the areas is under ${under}`);
              }
            }
          }
          // A tap within the target, off the picture where the target
          // reaches out of it, presses the button.
          if (screen === 'Main menu') {
            const { picture: [l, t, r, b], room, press } = screenButtons[screen][0];
            const out = Math.floor(Math.min(22 / scale - (b - t + 1) / 2, room[3] - b) - slack / scale);
            const spot = out >= 1 ? [(l + r) >> 1, b + out] : press;
            assert(await buttonUnder(page, spot) === 'Main Program', `the pixel ${spot} is not Main Program's to a finger`);
            await tap(page, spot);
          }
        }
        console.log(`      targets on the ${device} at scale ${scale.toFixed(3)}: ${figures.join(', ')}`);
      }, { viewport: devices[device] });
    });
  }

  test('on a phone the Templates tile\'s remove button takes a finger 44 x 44 px', async () => {
    await withPage(async (page) => {
      await page.waitForSelector('body.graphics', patience);
      await page.tap('#menu-button');
      const [chooser] = await Promise.all([page.waitForFileChooser(patience), page.tap('#load-db')]);
      await chooser.accept([path.join(work, 'expected', 'templates', 'DataBase.dat')]);
      await page.waitForFunction(() => document.getElementById('status').textContent.includes('loaded'), patience);
      await page.$eval('#templates summary', (s) => s.click());
      await page.waitForFunction(() => document.querySelectorAll('.templates-remove').length === 2, patience);
      const sizes = await page.$$eval('.templates-remove', (buttons) => buttons.map((button) => {
        button.scrollIntoView({ block: 'center', inline: 'center' });
        const r = button.getBoundingClientRect();
        const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
        const run = (dx, dy) => {
          let d = 0;
          while (d < 100 && document.elementFromPoint(cx + (d + 0.25) * dx, cy + (d + 0.25) * dy) === button) d += 0.25;
          return d;
        };
        return [run(-1, 0) + run(1, 0), run(0, -1) + run(0, 1)];
      }));
      for (const [across, down] of sizes) {
        assert(Math.abs(across - 44) <= slack && Math.abs(down - 44) <= slack,
               `a remove button takes a finger ${across} x ${down} px, not 44 x 44`);
      }
      console.log(`      the Templates remove buttons take ${sizes.map((s) => s.join(' x ')).join(', ')} px`);
    }, { viewport: devices['phone upright'] });
  });

  // The layer's pictures: the canvas's box as shown with the layer and without it.
  const canvasShot = async (page) => {
    const r = await page.$eval('#screen', (c) => { const b = c.getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; });
    return page.screenshot({ clip: { x: r[0], y: r[1], width: r[2], height: r[3] } });
  };
  const withoutLayer = '#program-buttons { display: none !important; }';
  async function samePixels(page, label) {
    await page.focus('#screen');
    const shown = await canvasShot(page);
    const style = await page.addStyleTag({ content: withoutLayer });
    const bare = await canvasShot(page);
    await style.evaluate((s) => s.remove());
    if (!shown.equals(bare)) {
      fs.writeFileSync(path.join(keep, `${label}-with-buttons.png`), shown);
      fs.writeFileSync(path.join(keep, `${label}-without-buttons.png`), bare);
    }
    assert(shown.equals(bare), `${label}: the page's buttons change the screen's pixels`);
  }

  test('with no button focused the page\'s buttons change no pixel of any screen (mouse and finger)', async () => {
    await withPage(async (page) => {
      // The full journey's first screens: menu, help, menu, credits, menu, workbench.
      for (let k = 0; k < 6; ++k) {
        await play(page, journey, { from: k, to: k + 1, keep, name: 'layer-pixels' });
        await samePixels(page, `layer-pixels-${journey[k].screen || k}`);
      }
    });
    const actions = keyboard();
    await withPage(async (page) => {
      await page.waitForSelector('body.graphics', patience);
      const origin = await clientAt(page, actions.start);
      await page.mouse.move(origin.x, origin.y);
      for (let k = 0; k < 2; ++k) {
        await page.focus('#screen');
        if (actions[k].kind === 'key') await page.keyboard.press(actions[k].key);
        else {
          await tabTo(page, await buttonAt(page, actions[k].path[0]));
          await page.keyboard.press('Enter');
        }
        await awaitPicture(page, actions[k], `layer-pixels-phone-${k}`, keep);
        await samePixels(page, `layer-pixels-phone-${actions[k].screen}`);
      }
    }, { viewport: devices['phone upright'] });
  });

  test('on an upright phone a hint to turn it, dismissed for good; pinch zoom on every screen but the workbench', async () => {
    await withPage(async (page) => {
      await page.waitForSelector('body.graphics', patience);
      const hint = () => page.$eval('#turn-hint', (h) => !h.hidden && h.getClientRects().length > 0);
      const touchAction = () => page.$eval('#screen', (c) => getComputedStyle(c).touchAction);
      assert(await hint(), 'the upright phone shows no hint to turn it');
      const [screenBox, hintBox] = await page.evaluate(() => ['screen', 'turn-hint'].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { top: r.top, bottom: r.bottom };
      }));
      assert(hintBox.top >= screenBox.bottom, 'the hint is not below the screen');
      assert((await touchAction()) === 'pinch-zoom', `the opening screen's touch action is ${await touchAction()}`);
      await page.waitForSelector('#key-entry:not([hidden])', patience);
      await tap(page, [320, 240]);
      await awaitScreen(page, 'Main menu');
      assert((await touchAction()) === 'pinch-zoom', `the menu's touch action is ${await touchAction()}`);
      await page.screenshot({ path: path.join(keep, 'buttons-phone-upright-hint.png') });
      await page.setViewport(devices['phone turned']);
      await page.waitForFunction(() => document.getElementById('turn-hint').hidden, patience);
      await page.setViewport(devices['phone upright']);
      await page.waitForFunction(() => !document.getElementById('turn-hint').hidden, patience);
      await page.tap('#turn-hint-dismiss');
      assert(!(await hint()), 'the hint stays after it was dismissed');
      const { screenButtons } = await table();
      await tap(page, screenButtons['Main menu'][0].press);
      await awaitScreen(page, 'Workbench');
      assert((await touchAction()) === 'none', `the workbench's touch action is ${await touchAction()}`);
      assert(!(await hint()), 'the dismissed hint came back');
      // A focused button, for a look at the ring on the phone.
      await page.focus('#screen');
      await tabTo(page, 'Teach');
      await page.screenshot({ path: path.join(keep, 'buttons-focused-Teach-phone.png') });
      await tabTo(page, 'Back');
      await page.keyboard.press('Enter');
      await awaitScreen(page, 'Main menu');
      assert((await touchAction()) === 'pinch-zoom', `back on the menu the touch action is ${await touchAction()}`);
    }, { viewport: devices['phone upright'] });
    await withPage(async (page) => {
      await page.waitForSelector('body.graphics', patience);
      await page.focus('#screen');
      await page.keyboard.press('Enter');
      await awaitScreen(page, 'Main menu');
      await tabTo(page, 'Help');
      await page.screenshot({ path: path.join(keep, 'buttons-focused-Help-tablet.png') });
      assert(!(await page.$eval('#turn-hint', (h) => !h.hidden)), 'the tablet shows the hint to turn it');
    }, { viewport: devices.tablet });
  });
};

// Keeps every line the live region is given, in order, in window.glyvantaSaid.
const recordSaid = `
  window.glyvantaSaid = [];
  new MutationObserver((changes) => {
    for (const change of changes)
      for (const node of change.addedNodes)
        if (node.parentElement && node.parentElement.id === 'announce') window.glyvantaSaid.push(node.textContent);
  }).observe(document, { childList: true, subtree: true });
`;
