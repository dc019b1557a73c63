// The Templates panel's figures for make bench, over one database in a
// browser of its own: the first open to its figures (and when the progress
// sign showed), a Teach's record stored to the figures that count it, and
// the longest task of the page's main thread during each of the panel's
// steps: the open, a Teach, turning the sheet's page, a remove, Restore,
// Why? and Undo load.  The browser reports only the tasks of 50 ms or more,
// so 0 is none of them.
//
//   node tests/web/panel_bench.js SITE_FOLDER EXPECTED_FOLDER DATABASE [RECORDS] [TRACE.json]
// prints the figures as bench.js does, one a line; RECORDS takes the last
// that many records of DATABASE; TRACE.json keeps Chromium's trace of it all.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, launch, openPage } = require('./harness');
const { loadJourney, play, perform } = require('./journey');

const recordBytes = 629;

// What the page watches from now on: the long tasks of its main thread, when
// the progress sign first showed, when the first line first named
// `records`, and how many sheet pages were complete so far.
function watchPanel() {
  window.panelWatch = { tasks: [], progressAt: 0, shownAt: 0, records: 0, completed: 0, completeAt: 0 };
  const watch = window.panelWatch;
  const seen = new WeakSet();
  new PerformanceObserver((list) => {
    for (const task of list.getEntries()) watch.tasks.push([task.startTime, task.duration]);
  }).observe({ type: 'longtask' });
  new MutationObserver(() => {
    const now = performance.now();
    if (!watch.progressAt && document.getElementById('templates-progress')) watch.progressAt = now;
    const line = document.getElementById('templates-first-line');
    if (!watch.shownAt && watch.records && line && line.textContent.includes(`of ${watch.records} records`))
      watch.shownAt = now;
    const page = document.querySelector('.templates-page[data-complete]');
    if (page && !seen.has(page)) {
      seen.add(page);
      watch.completed += 1;
      watch.completeAt = now;
    }
  }).observe(document.getElementById('templates-view'),
             { subtree: true, childList: true, characterData: true, attributes: true });
}

// The panel's steps over `database` (a file of whole records), in a fresh browser.
async function panelFigures(url, journeys, database, trace) {
  const records = fs.statSync(database).size / recordBytes;
  const browser = await launch();
  try {
    // The database loaded as a user loads it, in a page of its own.
    const loader = await openPage(browser, url);
    await loader.waitForSelector('body.graphics', { timeout: 60000 });
    const [chooser] = await Promise.all([loader.waitForFileChooser(), loader.click('#load-db')]);
    await chooser.accept([database]);
    await loader.waitForFunction(() => document.getElementById('status').textContent.includes('loaded'),
                                 { timeout: 120000 });
    await loader.close();

    const page = await browser.newPage();
    page.on('dialog', (dialog) => dialog.accept());
    await page.goto(url);
    await page.waitForFunction(() => glyvanta.stats.firstFrameMs > 0, { polling: 'raf', timeout: 60000 });
    await page.evaluate(watchPanel);
    if (trace) await page.tracing.start({ path: trace, categories: ['devtools.timeline', 'v8.execute',
      'disabled-by-default-devtools.timeline', 'disabled-by-default-devtools.timeline.stack', 'blink.user_timing'] });
    const watch = () => page.evaluate(() => ({ ...window.panelWatch }));
    const completed = async () => (await watch()).completed;
    const sheetAgain = (before) =>
      page.waitForFunction((n) => window.panelWatch.completed > n, { timeout: 120000 }, before);
    const statusSays = (text) =>
      page.waitForFunction((t) => document.getElementById('status').textContent.includes(t), { timeout: 120000 },
                           text);
    const longest = (tasks, from, to) =>
      Math.max(0, ...tasks.filter(([at, d]) => at + d >= from && at <= to).map(([, d]) => d));
    const steps = {};
    // Runs `act` in the page (a click) and waits with `done`; the longest task meanwhile.
    const step = async (name, act, done) => {
      const from = await page.evaluate((n) => performance.mark(n + '-begins').startTime, name);
      await act();
      await done();
      const to = await page.evaluate((n) => performance.mark(n + '-ends').startTime, name);
      steps[name] = longest((await watch()).tasks, from, to);
      return { from, to };
    };
    const click = (selector) => () => page.$eval(selector, (element) => element.click());

    // The first open: until the sheet's page (its picture and every remove button) is complete.
    await page.evaluate((n) => { window.panelWatch.records = n; }, records);
    const open = await step('open', click('#templates summary'), () => sheetAgain(0));
    const opened = await watch();

    // A Teach with the panel open: from the record stored to the figures that count it.
    const before = await completed();
    await page.evaluate((n) => Object.assign(window.panelWatch, { records: n, shownAt: 0 }), records + 1);
    const teach = await step('teach', async () => {
      await play(page, journeys.journey, { to: 1, name: 'bench-panel' });
      await play(page, journeys.journey, { from: 5, to: 10, name: 'bench-panel' });
    }, async () => {
      await page.waitForFunction(() => !!glyvanta.stats.database.stored, { timeout: 60000 });
      await sheetAgain(before);
    });
    const taught = await page.evaluate(() => ({ ...window.panelWatch, stored: glyvanta.stats.database.stored.at }));
    // The Teach's tasks before its record is stored are the program's own (its
    // strokes, its opening of the file it appends to); the panel's come after.
    steps.teach = longest(taught.tasks, taught.stored, teach.to);
    steps.program_teach = longest(taught.tasks, teach.from, taught.stored);

    // The sheet's second page, where there is one; a remove of its first tile; Restore.
    const pages = await page.$$eval('.templates-sheet .templates-actions button', (buttons) => buttons.length);
    if (pages > 1) {
      const turned = await completed();
      await step('turn', click('.templates-sheet .templates-actions button:nth-child(2)'), () => sheetAgain(turned));
    }
    const removed = await completed();
    await step('remove', click('.templates-remove'), async () => {
      await statusSays('removed from DataBase.dat');
      await sheetAgain(removed);
    });
    const restored = await completed();
    await step('restore', click('#templates-restore:not([disabled])'), async () => {
      await statusSays('as it was before the last remove');
      await sheetAgain(restored);
    });

    // Why? for an L painted in the draw area.
    const loaded = journeys.loaded;
    await perform(page, loaded[2], 'mouse');
    await step('why', click('#templates-why-button'), () => page.waitForSelector('#templates-why-picture',
                                                                                  { timeout: 120000 }));
    // Undo load: the database from before the load, with the record taught since.
    await step('undo', click('#undo-load'), () => statusSays('is undone'));
    if (trace) await page.tracing.stop();
    const cores = await page.evaluate(() => navigator.hardwareConcurrency || 1);
    return {
      records,
      openMs: opened.shownAt - open.from,
      progressMs: opened.progressAt ? opened.progressAt - open.from : -1,
      teachMs: taught.shownAt - taught.stored,
      steps,
      cores,
      pages,
    };
  } finally {
    await browser.close();
  }
}

// The last `records` records of `database`, in a file of `folder`.
function lastRecords(database, records, folder) {
  const bytes = fs.readFileSync(database);
  const file = path.join(folder, `last-${records}.dat`);
  fs.writeFileSync(file, bytes.subarray(Math.max(0, bytes.length - records * recordBytes)));
  return file;
}

// The figures as lines of `name value`, each name beginning with `prefix`.
function figureLines(prefix, figures) {
  const lines = [[`${prefix}records`, figures.records], [`${prefix}open_ms`, figures.openMs],
                 [`${prefix}progress_ms`, figures.progressMs], [`${prefix}teach_ms`, figures.teachMs],
                 [`${prefix}cores`, figures.cores]];
  for (const [name, ms] of Object.entries(figures.steps)) lines.push([`${prefix}longest_${name}_ms`, ms]);
  return lines;
}

const journeysIn = (expected) => ({ journey: loadJourney(path.join(expected, 'journey')),
                                    loaded: loadJourney(path.join(expected, 'loaded')) });

module.exports = { panelFigures, lastRecords, figureLines, journeysIn };

if (require.main === module) {
  const [site, expected, database, count, trace] = process.argv.slice(2);
  (async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'glyvanta-panel-'));
    const server = await serve(site);
    try {
      const file = count ? lastRecords(database, Number(count), folder) : database;
      const figures = await panelFigures(server.url, journeysIn(expected), file, trace);
      process.stdout.write(figureLines('panel_', figures).map(([n, v]) => `${n} ${v}\n`).join(''));
    } finally {
      server.stop();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  })().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
