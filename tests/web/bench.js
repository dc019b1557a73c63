// The page's figures for make bench: page open to first frame, the sizes of
// the program's files, recognition over a large database in the page
// (pauses left out), the renderer's processor time at rest, and, with the
// server stopped, the second open (from the service worker) to first frame,
// the time from Teach's write to the record being stored; a 100 MB database
// loaded, and the longest main-thread task meanwhile; and the Templates
// panel over the last 5,000 records of that database and over all of it,
// each in a browser of its own (panel_bench.js).  Prints one figure a line,
// its name and its value.
//
//   node tests/web/bench.js SITE_FOLDER EXPECTED_FOLDER DATABASE
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serve, launch, openPage } = require('./harness');
const { databaseMoments } = require('./moments');
const { loadJourney, play } = require('./journey');
const { panelFigures, lastRecords, figureLines, journeysIn } = require('./panel_bench');

const [site, expected, database] = process.argv.slice(2);
const restSeconds = 10;
// The Templates panel's databases: the last 5,000 records, and every one.
const panelRecords = [5000, null];

// Processor seconds of the browser's renderer processes so far (Linux /proc),
// but for the one that draws Chromium's own interface (--top-chrome-webui),
// which is no part of the page and which Chromium starts, and collects the
// garbage of, whatever page it shows.
function rendererSeconds(browserPid) {
  const ticks = 100;
  let total = 0;
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let cmdline, stat;
    try {
      cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    } catch {
      continue;
    }
    if (!cmdline.includes('--type=renderer') || cmdline.includes('--top-chrome-webui')) continue;
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    // Only this bench's browser: its renderers are its children.
    if (Number(fields[1]) !== browserPid && !isChildOf(Number(fields[1]), browserPid)) continue;
    total += (Number(fields[11]) + Number(fields[12])) / ticks;
  }
  return total;
}
function isChildOf(pid, ancestor) {
  for (let k = 0; k < 4 && pid > 1; ++k) {
    if (pid === ancestor) return true;
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      pid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      return false;
    }
  }
  return pid === ancestor;
}

// The share of one core the renderer used over `seconds` of rest.
async function restShare(page, browserPid, seconds) {
  const before = rendererSeconds(browserPid);
  const start = Date.now();
  // The page is left alone meanwhile; only the wall clock is watched.
  await page.waitForFunction((until) => Date.now() >= until, { polling: 1000, timeout: 0 }, start + seconds * 1000);
  return (rendererSeconds(browserPid) - before) / ((Date.now() - start) / 1000);
}

(async () => {
  const figures = {};
  for (const name of ['glyvanta.wasm', 'glyvanta.js']) {
    const bytes = fs.readFileSync(path.join(site, name));
    figures[name] = { raw: bytes.length, gzipped: zlib.gzipSync(bytes, { level: 9 }).length };
  }
  const loaded = loadJourney(path.join(expected, 'loaded'));
  const journey = loadJourney(path.join(expected, 'journey'));
  const server = await serve(site);
  const served = await serve(site);
  const browser = await launch();
  try {
    const page = await openPage(browser, server.url, undefined, databaseMoments);
    await page.waitForFunction(() => glyvanta.stats.firstFrameMs > 0, { polling: 'raf', timeout: 60000 });
    figures.firstFrameMs = await page.evaluate(() => glyvanta.stats.firstFrameMs);
    const pid = browser.process().pid;
    await play(page, loaded, { to: 1, name: 'bench' });
    figures.menuRest = await restShare(page, pid, restSeconds);
    await play(page, loaded, { from: 1, to: 2, name: 'bench' });
    figures.workbenchRest = await restShare(page, pid, restSeconds);
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load-db')]);
    await chooser.accept([database]);
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('loaded'), { timeout: 60000 });
    await page.evaluate(() => { glyvanta.stats.database = {}; });
    await play(page, loaded, { from: 2, to: 4, name: 'bench' });
    const { opened, closed } = await page.evaluate(() => glyvanta.stats.database);
    figures.recognitionMs = closed.at - opened.at - (closed.waited - opened.waited);
    figures.restSeconds = restSeconds;

    // The network off: the page comes from the service worker's cache.
    if (!(await page.evaluate(() => glyvanta.offline))) throw new Error('the service worker did not start');
    server.stop();
    const again = await browser.newPage();
    await again.evaluateOnNewDocument(databaseMoments);
    await again.goto(server.url);
    await again.waitForFunction(() => glyvanta.stats.firstFrameMs > 0, { polling: 'raf', timeout: 60000 });
    figures.offlineFirstFrameMs = await again.evaluate(() => glyvanta.stats.firstFrameMs);
    // Teach in it: from the record's write to the record stored.
    await play(again, journey, { to: 1, name: 'bench-teach' });
    await play(again, journey, { from: 5, to: 10, name: 'bench-teach' });
    await again.waitForFunction(() => !!glyvanta.stats.database.stored, { timeout: 60000 });
    const { written, stored } = await again.evaluate(() => glyvanta.stats.database);
    figures.teachStoredMs = stored.at - written.at;

    // A 100 MB database loaded: its time, and the longest task of the page's
    // main thread meanwhile (the browser reports tasks of 50 ms and more).
    const large = path.join(path.dirname(database), 'large-load.dat');
    const records = fs.readFileSync(database);
    fs.writeFileSync(large, Buffer.concat(Array(Math.ceil(100e6 / records.length)).fill(records)));
    const loader = await openPage(browser, served.url);
    await loader.waitForSelector('body.graphics', { timeout: 60000 });
    await loader.evaluate(() => {
      window.longestTask = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
      }).observe({ type: 'longtask' });
    });
    const [largeChooser] = await Promise.all([loader.waitForFileChooser(), loader.click('#load-db')]);
    const begun = Date.now();
    await largeChooser.accept([large]);
    await loader.waitForFunction(() => document.getElementById('status').textContent.includes('loaded'),
                                 { timeout: 300000 });
    figures.largeLoadMs = Date.now() - begun;
    figures.largeLoadBytes = fs.statSync(large).size;
    figures.largeLoadLongestTaskMs = await loader.evaluate(() => window.longestTask);
    fs.unlinkSync(large);
  } finally {
    await browser.close();
    server.stop();
  }
  try {
    figures.panel = [];
    for (const records of panelRecords) {
      const file = records ? lastRecords(database, records, path.dirname(database)) : database;
      figures.panel.push(await panelFigures(served.url, journeysIn(expected), file));
      if (records) fs.unlinkSync(file);
    }
  } finally {
    served.stop();
  }
  // One figure a line: its name and its value.
  const lines = [
    ['wasm_raw_bytes', figures['glyvanta.wasm'].raw], ['wasm_gzipped_bytes', figures['glyvanta.wasm'].gzipped],
    ['js_raw_bytes', figures['glyvanta.js'].raw], ['js_gzipped_bytes', figures['glyvanta.js'].gzipped],
    ['first_frame_ms', figures.firstFrameMs], ['recognition_ms', figures.recognitionMs],
    ['menu_rest_share', figures.menuRest], ['workbench_rest_share', figures.workbenchRest],
    ['rest_seconds', figures.restSeconds], ['offline_first_frame_ms', figures.offlineFirstFrameMs],
    ['teach_stored_ms', figures.teachStoredMs], ['large_load_ms', figures.largeLoadMs],
    ['large_load_bytes', figures.largeLoadBytes], ['large_load_longest_task_ms', figures.largeLoadLongestTaskMs],
    ...figures.panel.flatMap((panel, k) => figureLines(k === 0 ? 'panel_small_' : 'panel_', panel)),
  ];
  process.stdout.write(lines.map(([name, value]) => `${name} ${value}\n`).join(''));
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
