// The page's figures for make bench: page open to first frame, the sizes of
// the program's files, recognition over a large database in the page
// (pauses left out), the renderer's processor time at rest, and, with the
// server stopped, the second open (from the service worker) to first frame
// and the time from Teach's write to the record being stored.  Prints one
// figure a line, its name and its value.
//
//   node tests/web/bench.js SITE_FOLDER EXPECTED_FOLDER DATABASE
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serve, launch, openPage } = require('./harness');
const { loadJourney, play } = require('./journey');

const [site, expected, database] = process.argv.slice(2);
const restSeconds = 10;

// Processor seconds of the browser's renderer processes so far (Linux /proc).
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
    if (!cmdline.includes('--type=renderer')) continue;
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
  const browser = await launch();
  try {
    const page = await openPage(browser, server.url);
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
    await again.goto(server.url);
    await again.waitForFunction(() => glyvanta.stats.firstFrameMs > 0, { polling: 'raf', timeout: 60000 });
    figures.offlineFirstFrameMs = await again.evaluate(() => glyvanta.stats.firstFrameMs);
    // Teach in it: from the record's write to the record stored.
    await play(again, journey, { to: 1, name: 'bench-teach' });
    await play(again, journey, { from: 5, to: 10, name: 'bench-teach' });
    await again.waitForFunction(() => !!glyvanta.stats.database.stored, { timeout: 60000 });
    const { written, stored } = await again.evaluate(() => glyvanta.stats.database);
    figures.teachStoredMs = stored.at - written.at;
  } finally {
    await browser.close();
    server.stop();
  }
  // One figure a line: its name and its value.
  const lines = [
    ['wasm_raw_bytes', figures['glyvanta.wasm'].raw], ['wasm_gzipped_bytes', figures['glyvanta.wasm'].gzipped],
    ['js_raw_bytes', figures['glyvanta.js'].raw], ['js_gzipped_bytes', figures['glyvanta.js'].gzipped],
    ['first_frame_ms', figures.firstFrameMs], ['recognition_ms', figures.recognitionMs],
    ['menu_rest_share', figures.menuRest], ['workbench_rest_share', figures.workbenchRest],
    ['rest_seconds', figures.restSeconds], ['offline_first_frame_ms', figures.offlineFirstFrameMs],
    ['teach_stored_ms', figures.teachStoredMs],
  ];
  process.stdout.write(lines.map(([name, value]) => `${name} ${value}\n`).join(''));
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
