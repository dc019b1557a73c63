// The page's files in Chromium: several tabs on one set of stored files,
// storage that fails, loads that are refused, confirmed and undone, the page
// offline, and its app manifest.  Each test waits on what the page shows or
// has stored, each wait with its own limit.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { serve, launch, openPage } = require('./harness');
const { databaseMoments } = require('./moments');
const { play, perform } = require('./journey');

module.exports = ({ test, withPage, download, assert, assertRecords, journey, keep, site, work, url }) => {
  const patience = { timeout: 30000 };
  // A tab in the background has no display frames to poll on.
  const inBackground = { timeout: 30000, polling: 50 };
  // Background tabs keep their timers and frames: the tests drive several at once.
  const tabs = { args: ['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                        '--disable-backgrounding-occluded-windows'] };

  // The journey up to the workbench.
  const toWorkbench = async (page, name) => {
    await page.bringToFront();
    await play(page, journey, { to: 1, keep, name });
    await play(page, journey, { from: 5, to: 6, keep, name });
  };
  // On the workbench: Teach pressed, `character` typed, the L drawn in the teach
  // area; only the second press of Teach is left.
  const readyToTeach = async (page, character, name) => {
    const actions = journey.slice();
    actions.start = journey.start;
    actions[7] = { ...journey[7], key: character };
    await page.bringToFront();
    await play(page, actions, { from: 6, to: 9, keep, name });
  };
  const now = (page) => page.evaluate(() => performance.now());
  // Waits until the page has stored an append to DataBase.dat made after `since`.
  const stored = (page, since) => page.waitForFunction(
    (t) => { const s = glyvanta.stats.database.stored; return !!s && s.at > t; }, inBackground, since);
  const closes = (page) => page.evaluate(() => glyvanta.stats.database.closes || 0);
  const teachPress = async (page) => {
    const since = await now(page);
    await perform(page, journey[9]);
    await stored(page, since);
  };
  const alertText = (page) => page.$eval('#storage-alert', (a) => (a.hidden ? '' : a.textContent));
  const statusShows = (page, text) => page.waitForFunction(
    (t) => document.getElementById('status').textContent.includes(t), patience, text);
  const downloadsFolder = () => fs.mkdtempSync(path.join(work, 'downloads-'));

  test('two tabs teaching one after the other: DataBase.dat keeps both records, in order', async () => {
    const browser = await launch(tabs);
    try {
      const downloads = downloadsFolder();
      const first = await openPage(browser, url(), downloads);
      const second = await openPage(browser, url());
      await toWorkbench(first, 'tabs-first');
      await toWorkbench(second, 'tabs-second');
      await readyToTeach(first, 'A', 'tabs-first');
      await teachPress(first);
      await readyToTeach(second, 'B', 'tabs-second');
      await teachPress(second);
      await first.bringToFront();
      await first.reload();
      await first.waitForSelector('body.graphics', patience);
      assertRecords(await download(first, downloads, '#download-db', 'DataBase.dat'), 'AB');
    } finally {
      await browser.close();
    }
  });

  test('three tabs: two teaching at once keep both records whole, a stale one that recognises loses nothing',
       async () => {
    const browser = await launch(tabs);
    try {
      const downloads = downloadsFolder();
      // The stale tab is on the workbench, with an L drawn, before anyone teaches.
      const stale = await openPage(browser, url(), downloads, databaseMoments);
      await toWorkbench(stale, 'stale');
      await perform(stale, journey[10]);
      const teachers = [await openPage(browser, url()), await openPage(browser, url())];
      await toWorkbench(teachers[0], 'teacher-a');
      await readyToTeach(teachers[0], 'A', 'teacher-a');
      await toWorkbench(teachers[1], 'teacher-b');
      await readyToTeach(teachers[1], 'B', 'teacher-b');
      await Promise.all(teachers.map(teachPress));
      // Recognize in the stale tab: both passes over the file, and nothing written.
      await stale.bringToFront();
      const before = await closes(stale);
      await perform(stale, journey[11]);
      await stale.waitForFunction((n) => (glyvanta.stats.database.closes || 0) >= n, patience, before + 2);
      const bytes = await download(stale, downloads, '#download-db', 'DataBase.dat');
      const order = String.fromCharCode(bytes[0]) + String.fromCharCode(bytes[629]);
      assert(order === 'AB' || order === 'BA', `DataBase.dat begins with records ${JSON.stringify(order)}`);
      assertRecords(bytes, order);
      await stale.reload();
      await stale.waitForSelector('body.graphics', patience);
      assertRecords(await download(stale, downloads, '#download-db', 'DataBase.dat'), order);
    } finally {
      await browser.close();
    }
  });

  // The page with storage that fails: the program runs, its files in memory,
  // and the alert says so; changes not kept hold the tab back on leaving.
  const failing = [
    ['no IndexedDB', 'this browser has no IndexedDB', false,
     'Object.defineProperty(window, "indexedDB", { value: undefined });'],
    ['an IndexedDB whose open throws', 'the storage is switched off', false,
     `IDBFactory.prototype.open = function () {
        throw new DOMException('the storage is switched off', 'UnknownError');
      };`],
    ['an IndexedDB whose save fails', 'the disk is full', true,
     `const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.glyvantaSavesFail) throw new DOMException('the disk is full', 'QuotaExceededError');
        return put.apply(this, args);
      };`],
  ];
  for (const [what, reason, later, script] of failing) {
    test(`with ${what} the program runs, the alert says the files are not kept, and they stay in memory`, async () => {
      const browser = await launch();
      try {
        const downloads = downloadsFolder();
        const page = await openPage(browser, url(), downloads, script);
        const dialogs = [];
        page.on('dialog', (dialog) => dialogs.push(dialog.type()));
        await toWorkbench(page, 'failing');
        if (later) {
          assert(await alertText(page) === '', 'the alert is up before any save failed');
          await page.evaluate(() => { window.glyvantaSavesFail = true; });
        } else {
          await page.waitForFunction(() => !document.getElementById('storage-alert').hidden, patience);
        }
        await readyToTeach(page, 'L', 'failing');
        await teachPress(page);
        const text = await alertText(page);
        for (const part of ['not being kept', reason, 'Download DataBase.dat'])
          assert(text.includes(part), `the alert says ${JSON.stringify(text)}, without ${JSON.stringify(part)}`);
        const role = await page.$eval('#storage-alert', (a) => a.getAttribute('role'));
        assert(role === 'alert', `the alert's role is ${role}`);
        assertRecords(await download(page, downloads, '#download-db', 'DataBase.dat'), 'L');
        // Leaving asks first; the test's answer is to leave.
        await page.reload();
        await page.waitForSelector('body.graphics', patience);
        assert(dialogs.includes('beforeunload'), `leaving the page asked nothing (dialogs: ${dialogs.join(', ')})`);
      } finally {
        await browser.close();
      }
    });
  }

  test('the files an earlier page kept (emscripten\'s IDBFS) are taken over once', async () => {
    const browser = await launch();
    try {
      const downloads = downloadsFolder();
      const page = await openPage(browser, url() + 'manifest.webmanifest', downloads);
      const planted = fs.readFileSync(templates());
      await page.evaluate((base64) => new Promise((resolve, reject) => {
        const request = indexedDB.open('/glyvanta', 21);
        request.onupgradeneeded = () => request.result.createObjectStore('FILE_DATA');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const transaction = request.result.transaction('FILE_DATA', 'readwrite');
          const contents = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
          transaction.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33206, contents },
                                                   '/glyvanta/DataBase.dat');
          transaction.oncomplete = () => { request.result.close(); resolve(); };
        };
      }), planted.toString('base64'));
      await page.goto(url());
      await page.waitForSelector('body.graphics', patience);
      assert((await download(page, downloads, '#download-db', 'DataBase.dat')).equals(planted),
             'the earlier page\'s DataBase.dat was not taken over');
      // Once: after Start over, the earlier files stay gone.
      await page.click('#start-over');
      await statusShows(page, 'Both files deleted.');
      await page.reload();
      await page.waitForSelector('body.graphics', patience);
      await page.click('#download-db');
      await statusShows(page, 'There is no DataBase.dat yet.');
    } finally {
      await browser.close();
    }
  });

  // Loads: refused with the reason, confirmed, and undone.
  const templates = () => path.join(work, 'expected', 'templates', 'DataBase.dat');
  const loadFile = async (page, file) => {
    const [chooser] = await Promise.all([page.waitForFileChooser(patience), page.click('#load-db')]);
    await chooser.accept([file]);
  };
  const crafted = (name, bytes) => {
    const file = path.join(work, name);
    fs.writeFileSync(file, bytes);
    return file;
  };

  // A file dropped onto the page, as a user drags it from a file manager.
  const dropFile = (page, file) => page.evaluate((base64, name) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    const target = document.getElementById('screen');
    for (const type of ['dragenter', 'dragover', 'drop'])
      target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, fs.readFileSync(file).toString('base64'), path.basename(file));

  test('a DataBase.dat dropped onto the page loads as one chosen with Load; a folder is named as one', async () => {
    await withPage(async (page, downloads) => {
      await page.waitForSelector('body.graphics', patience);
      await dropFile(page, templates());
      await statusShows(page, 'DataBase.dat loaded from DataBase.dat (2 records)');
      assert((await download(page, downloads, '#download-db', 'DataBase.dat')).equals(fs.readFileSync(templates())),
             'the dropped file was not loaded');
      const folder = fs.mkdtempSync(path.join(work, 'folder-'));
      await loadFile(page, folder);
      await statusShows(page, path.basename(folder) + ' was not loaded: that is a folder, not a file.');
      assert((await download(page, downloads, '#download-db', 'DataBase.dat')).equals(fs.readFileSync(templates())),
             'after the folder DataBase.dat is not the one loaded before');
    });
  });

  // A large database: a fixture's records again and again, some 60 MB.
  const large = () => {
    const file = path.join(work, 'large.dat');
    if (!fs.existsSync(file)) fs.writeFileSync(file, Buffer.concat(Array(48000).fill(fs.readFileSync(templates()))));
    return file;
  };

  test('a large database loads with its progress shown, and a load cancelled keeps the database', async () => {
    await withPage(async (page, downloads) => {
      await page.waitForSelector('body.graphics', patience);
      await loadFile(page, templates());
      await statusShows(page, 'loaded from');
      await loadFile(page, large());
      await page.waitForSelector('#load-progress:not([hidden])', patience);
      await page.click('#load-cancel');
      await statusShows(page, 'large.dat was not loaded: the load was cancelled.');
      assert(await page.$eval('#load-progress', (p) => p.hidden), 'the progress stays up after the cancel');
      assert((await download(page, downloads, '#download-db', 'DataBase.dat')).equals(fs.readFileSync(templates())),
             'the cancelled load changed DataBase.dat');
      await loadFile(page, large());
      await statusShows(page, 'loaded from');
      const said = await page.$eval('#status', (s) => s.textContent);
      assert(said === 'DataBase.dat loaded from large.dat (96000 records).', `the page says ${JSON.stringify(said)}`);
      assert(await page.$eval('#undo-load', (b) => !b.hidden), 'the large load cannot be undone');
    });
  });

  test('a PNG, an empty file and random bytes are refused with the reason, and the database stays', async () => {
    await withPage(async (page, downloads) => {
      await page.waitForSelector('body.graphics', patience);
      await loadFile(page, templates());
      await statusShows(page, 'loaded from');
      const random = Buffer.alloc(10 * 1024 * 1024);
      for (let k = 0; k < random.length; k += 65536) require('crypto').randomFillSync(random, k, 65536);
      for (const [file, reason] of [
        [path.join(site, 'icon-192.png'), 'it holds the byte 0x1A at offset 6, which would hide from recognition'],
        [crafted('empty.dat', Buffer.alloc(0)), 'it holds no whole template record'],
        [crafted('random.dat', random), 'which would hide from recognition every record behind it'],
        // Random printable bytes, many of them "=", with no byte that hides the rest.
        [crafted('separators.dat', Buffer.from(random.subarray(0, 1 << 20).map((b) => (b % 3 ? 0x20 + (b % 95) : 0x3d)))),
         'records, none of them whole'],
      ]) {
        await loadFile(page, file);
        await statusShows(page, path.basename(file) + ' was not loaded: ');
        const said = await page.$eval('#status', (s) => s.textContent);
        assert(said.includes(reason), `refusing ${path.basename(file)}, the page says ${JSON.stringify(said)}`);
        const back = await download(page, downloads, '#download-db', 'DataBase.dat');
        assert(back.equals(fs.readFileSync(templates())),
               `after ${path.basename(file)} DataBase.dat is not the one loaded before`);
      }
    });
  });

  test('a database with findings is loaded once the user has seen them; Undo load brings the one before back, ' +
       'with what was taught since', async () => {
    await withPage(async (page, downloads) => {
      const dialogs = [];
      page.on('dialog', (dialog) => dialogs.push(dialog.message()));
      await page.waitForSelector('body.graphics', patience);
      await loadFile(page, templates());
      await statusShows(page, 'loaded from');
      const good = fs.readFileSync(templates());
      const bad = Buffer.from(good);
      for (let k = 0; k < 7; ++k) bad[10 + k] = 0x78;
      await loadFile(page, crafted('findings.dat', bad));
      await statusShows(page, 'DataBase.dat loaded from findings.dat');
      const shown = dialogs.find((m) => m.includes('findings.dat'));
      assert(shown && shown.startsWith('findings.dat: 2 records, 1 of them whole and 1 not.'),
             `the confirmation does not say first how many records are whole: ${JSON.stringify(shown)}`);
      assert(['7 findings', 'offset 10: record 1', 'and 2 more'].every((part) => shown.includes(part)),
             `the confirmation said ${JSON.stringify(shown)}`);
      assert((await download(page, downloads, '#download-db', 'DataBase.dat')).equals(bad),
             'findings.dat was not loaded');
      // An L taught after the load stays when the load is undone.
      await toWorkbench(page, 'undo');
      await readyToTeach(page, 'L', 'undo');
      await teachPress(page);
      const taught = (await download(page, downloads, '#download-db', 'DataBase.dat')).subarray(bad.length);
      assertRecords(taught, 'L');
      await page.waitForSelector('#undo-load:not([hidden])', patience);
      await page.click('#undo-load');
      await statusShows(page, 'is undone');
      assert((await download(page, downloads, '#download-db', 'DataBase.dat')).equals(Buffer.concat([good, taught])),
             'Undo load did not bring the database from before back, with the L taught since');
      // The load before it is undone in turn: before it there was no file, and the L stays.
      assert(!(await page.$eval('#undo-load', (b) => b.hidden)), 'the first load is not offered for undoing');
      await page.click('#undo-load');
      await statusShows(page, 'The load of DataBase.dat is undone');
      assertRecords(await download(page, downloads, '#download-db', 'DataBase.dat'), 'L');
      assert(await page.$eval('#undo-load', (b) => b.hidden), 'Undo load is still offered with no load left');
    });
  });

  // A database of many stored parts, which the page brings to the program a
  // few parts at a time and hands over with room behind it, not copied: the
  // program's first Teach in a fresh tab reads it all and appends into the room.
  test('a large stored database: a Teach in a fresh tab appends to it exactly, in the program\'s folder too',
       async () => {
    await withPage(async (page, downloads) => {
      await page.waitForSelector('body.graphics', patience);
      const one = fs.readFileSync(templates());
      const large = Buffer.concat(Array(Math.ceil(4e6 / one.length)).fill(one));
      await loadFile(page, crafted('large.dat', large));
      await statusShows(page, 'DataBase.dat loaded from large.dat');
      await page.reload();
      await page.waitForSelector('body.graphics', patience);
      await toWorkbench(page, 'large');
      await readyToTeach(page, 'L', 'large');
      await teachPress(page);
      const back = await download(page, downloads, '#download-db', 'DataBase.dat');
      assert(back.subarray(0, large.length).equals(large), 'the large database changed under its records taught');
      assertRecords(back.subarray(large.length), 'L');
      const working = Buffer.from(await page.evaluate(() =>
        Array.from(glyvanta.module.FS.readFile('/glyvanta/DataBase.dat'))));
      assert(working.equals(back), `the program's DataBase.dat has ${working.length} bytes, not the ${back.length} stored`);
    });
  });

  // The page offline: its own server stops after the first visit.
  test('with the network cut after the first visit, a reload and Start again still draw the program, and the Templates panel opens', async () => {
    const own = await serve(site);
    const browser = await launch();
    try {
      const page = await openPage(browser, own.url);
      assert(await page.evaluate(() => glyvanta.offline), 'the service worker did not start');
      own.stop();
      await page.reload();
      await play(page, journey, { to: 1, keep, name: 'offline' });
      const installable = await (await page.createCDPSession()).send('Page.getInstallabilityErrors');
      assert(installable.installabilityErrors.length === 0,
             'Chromium does not offer to install the page: ' + JSON.stringify(installable.installabilityErrors));
      // Exit, the closing screen's key, then Start again.
      await play(page, journey, { from: 15, to: 17, keep, name: 'offline' });
      await page.waitForSelector('body.ended #start-again', { visible: true, ...patience });
      await page.click('#start-again');
      await play(page, journey, { to: 1, keep, name: 'offline-again' });
      // The Templates panel's worker, started after the first frame, comes from the cache as well.
      await page.click('#templates summary');
      await page.waitForFunction(() => (document.getElementById('templates-first-line') || {}).textContent ===
                                   'There are no templates yet: teach a character first.', patience);
    } finally {
      await browser.close();
      own.stop();
    }
  });

  // The next build made as the build makes it: one byte more in glyvanta.js,
  // and make_sw.cmake's service worker for it.
  const nextBuild = (copy) => {
    fs.appendFileSync(path.join(copy, 'glyvanta.js'), '\n');
    const worker = path.join(copy, 'sw.js');
    const made = JSON.parse(/^const build = (.*);$/m.exec(fs.readFileSync(worker, 'utf8'))[1]);
    const web = path.join(__dirname, '..', '..', 'hosts', 'web');
    execFileSync('cmake', [`-DTEMPLATE=${path.join(web, 'sw.js')}`, `-DOUTPUT=${worker}`, `-DSITE=${copy}`,
                           `-DVERSION=${/^glyvanta-([0-9.]+)-/.exec(made.cacheName)[1]}`,
                           `-DKEPT=${made.kept.join(',')}`, '-P', path.join(web, 'make_sw.cmake')]);
    // A deploy's files are newer by whole seconds: the server answers a
    // revalidation by the second of each file's time.
    const later = new Date(Date.now() + 2000);
    for (const name of ['glyvanta.js', 'sw.js']) fs.utimesSync(path.join(copy, name), later, later);
    return JSON.parse(/^const build = (.*);$/m.exec(fs.readFileSync(worker, 'utf8'))[1]).cacheName;
  };

  test('a new build\'s service worker takes over, the old build\'s cache goes, and the page offers a reload', async () => {
    const copy = fs.mkdtempSync(path.join(work, 'site-'));
    fs.cpSync(site, copy, { recursive: true });
    // The old build an hour old: the server tells a file's changes by its
    // time to the second, and the next build below comes within one.
    const hourAgo = new Date(Date.now() - 3600 * 1000);
    for (const name of fs.readdirSync(copy)) fs.utimesSync(path.join(copy, name), hourAgo, hourAgo);
    const own = await serve(copy);
    const browser = await launch();
    try {
      const page = await openPage(browser, own.url);
      assert(await page.evaluate(() => glyvanta.offline), 'the service worker did not start');
      const [first] = await page.evaluate(() => caches.keys());
      const next = nextBuild(copy);
      assert(next !== first, 'the next build has the cache name of the first');
      await page.reload();
      await page.waitForFunction(() => glyvanta.offline, patience);
      // The open page asks for the new build and is told of it; it does not reload by itself.
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      await page.waitForFunction((name) => caches.keys().then((k) => k.length === 1 && k[0] === name),
                                 { polling: 100, ...patience }, next);
      await page.waitForSelector('#update:not([hidden])', patience);
      const text = await page.$eval('#update', (p) => p.textContent);
      assert(text.includes('A new version is ready: Reload'), `the page says ${JSON.stringify(text)}`);
      const served = await page.evaluate(() => fetch('glyvanta.js').then((r) => r.text()));
      assert(served === fs.readFileSync(path.join(copy, 'glyvanta.js'), 'utf8'),
             'the new cache does not hold the new build\'s glyvanta.js');
    } finally {
      await browser.close();
      own.stop();
    }
  });

  test('the app manifest is found and complete, its icons 192 and 512 pixels square', async () => {
    await withPage(async (page) => {
      const session = await page.createCDPSession();
      const { errors, data } = await session.send('Page.getAppManifest');
      assert(data && errors.length === 0, 'the manifest has errors: ' + JSON.stringify(errors));
      const manifest = JSON.parse(data);
      for (const [field, value] of [['name', 'GLYVANTA'], ['short_name', 'GLYVANTA'], ['display', 'standalone'],
                                    ['background_color', '#000000'], ['theme_color', '#0000aa']])
        assert(manifest[field] === value, `the manifest's ${field} is ${JSON.stringify(manifest[field])}`);
      assert(new URL(manifest.start_url, url()).href === url(), `the manifest starts at ${manifest.start_url}`);
      for (const size of [192, 512]) {
        const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
        assert(icon, `the manifest has no ${size} icon`);
        const got = await page.evaluate(async (src) => {
          const bitmap = await createImageBitmap(await (await fetch(src)).blob());
          return [bitmap.width, bitmap.height];
        }, icon.src);
        assert(got[0] === size && got[1] === size, `${icon.src} is ${got.join(' x ')}`);
      }
    });
  });
};
