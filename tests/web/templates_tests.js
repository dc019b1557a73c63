// The page's Templates panel in Chromium: eval's first line as glyvanta-db
// gives it, a tile's record removed after a confirmation that names it, the
// stored DataBase.dat then as glyvanta-db remove writes it, Restore
// bringing the database before back, the numbered backups each step kept,
// and Start over deleting them; the open panel after Undo load; and "Why?", glyvanta-db rank --png's
// picture of a screenshot of the same screen, its templates named for a
// screen reader.  Every wait is on what the page shows or has stored, each
// with its own limit.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { loadJourney, play } = require('./journey');

module.exports = ({ test, withPage, download, assert, keep, work, build }) => {
  const patience = { timeout: 30000 };
  const tool = path.join(build, 'dbtool', 'glyvanta-db');
  const glyvantaDb = (...args) => execFileSync(tool, args, { encoding: 'utf8', timeout: 10000 });
  const statusShows = (page, text) => page.waitForFunction(
    (t) => document.getElementById('status').textContent.includes(t), patience, text);
  // The status line, which stands over the page's bottom for a few seconds, must not take the click.
  const press = (page, selector) => page.$eval(selector, (element) => element.click());
  const firstLine = (page) => page.$eval('#templates-first-line', (p) => p.textContent);

  // Four records from the two of the loads' fixture (an L and a 7): each
  // again, the second one's copy taught as an X, so that eval finds both answers.
  const database = () => {
    const two = fs.readFileSync(path.join(work, 'expected', 'templates', 'DataBase.dat'));
    assert(two.length === 2 * 629, `the fixture holds ${two.length} bytes, not two records`);
    const relabelled = Buffer.from(two.subarray(629));
    relabelled[0] = 'X'.charCodeAt(0);
    return Buffer.concat([two, two.subarray(0, 629), relabelled]);
  };

  const screenshots = async (page, name) => {
    for (const [size, viewport] of [['laptop', { width: 1366, height: 768 }], ['phone', { width: 390, height: 844 }],
                                    ['phone-turned', { width: 844, height: 390 }]]) {
      await page.setViewport(viewport);
      await page.waitForFunction(() => document.querySelector('#templates canvas'), patience);
      await page.screenshot({ path: path.join(keep, `${name}-${size}.png`) });
    }
    await page.setViewport({ width: 1366, height: 768 });
  };

  test('the Templates panel: eval\'s first line, a record removed as glyvanta-db removes it, then restored',
       async () => {
    await withPage(async (page, downloads) => {
      const dialogs = [];
      page.on('dialog', (dialog) => dialogs.push(dialog.message()));
      await page.setViewport({ width: 1366, height: 768 });
      await page.waitForSelector('body.graphics', patience);
      const original = database();
      const file = path.join(work, 'templates-panel.dat');
      fs.writeFileSync(file, original);
      const [chooser] = await Promise.all([page.waitForFileChooser(patience), page.click('#load-db')]);
      await chooser.accept([file]);
      await statusShows(page, 'loaded from');

      await page.screenshot({ path: path.join(keep, 'templates-panel-closed-laptop.png') });
      await press(page, '#templates summary');
      await page.waitForFunction(() => {
        const p = document.getElementById('templates-first-line');
        return p && p.textContent.startsWith('recognised as their own character');
      }, patience);
      const wanted = glyvantaDb('eval', file).split('\n')[0];
      assert(wanted === 'recognised as their own character: 2 of 4 records (50 %)', `glyvanta-db eval says ${wanted}`);
      assert((await firstLine(page)) === wanted, `the panel says ${JSON.stringify(await firstLine(page))}`);
      const rows = await page.$$eval('#templates-table tbody tr', (trs) => trs.map((tr) => tr.textContent));
      assert(rows.length === 3, `the table has ${rows.length} rows: ${rows.join(' | ')}`);
      const buttons = await page.$$eval('.templates-remove', (bs) => bs.map((b) => b.dataset.record).sort());
      assert(buttons.join() === '1,2,3,4', `the tiles' remove buttons are for records ${buttons.join()}`);
      await screenshots(page, 'templates-panel');

      // Record 2, in the middle of the file.
      const character = String.fromCharCode(original[629]);
      await press(page, '.templates-remove[data-record="2"]');
      await statusShows(page, `Record 2 (${character}) removed`);
      const asked = dialogs.find((m) => m.startsWith('Remove record 2'));
      assert(asked && asked.includes(`\u201c${character}\u201d`), `the confirmation said ${JSON.stringify(asked)}`);
      const copy = path.join(work, 'templates-removed.dat');
      fs.writeFileSync(copy, original);
      glyvantaDb('remove', '2', copy);
      const removed = await download(page, downloads, '#download-db', 'DataBase.dat');
      assert(removed.equals(fs.readFileSync(copy)), 'the stored DataBase.dat is not what glyvanta-db remove 2 wrote');
      await page.waitForFunction(() => document.querySelectorAll('.templates-remove').length === 3, patience);
      const after = glyvantaDb('eval', copy).split('\n')[0];
      assert((await firstLine(page)) === after, `after the remove the panel says ${await firstLine(page)}, not ${after}`);

      await page.waitForSelector('#templates-restore:not([disabled])', patience);
      await press(page, '#templates-restore');
      await statusShows(page, 'as it was before the last remove');
      const restored = await download(page, downloads, '#download-db', 'DataBase.dat');
      assert(restored.equals(original), 'Restore did not bring the database before the remove back');
      await page.waitForFunction(() => document.querySelectorAll('.templates-remove').length === 4, patience);
      assert((await firstLine(page)) === wanted, `after Restore the panel says ${await firstLine(page)}`);
      // Every step kept the file it replaced, numbered, with its record count.
      const backups = await page.$$eval('#templates-backups li', (lis) => lis.map((li) => li.textContent));
      const listed = ['Backup 3, before a restore: 3 records', 'Backup 2, before a remove: 4 records',
                      'Backup 1, before a load of templates-panel.dat: no file'];
      assert(backups.join('|') === listed.join('|'), `the panel lists the backups as ${JSON.stringify(backups)}`);

      // Start over deletes the backups too, and says so: Restore has nothing left to bring back.
      await press(page, '#start-over');
      await statusShows(page, 'Both files deleted. 3 backups of DataBase.dat are deleted too.');
      await press(page, '#templates-refresh');
      await page.waitForSelector('#templates-restore[disabled]', patience);
      assert(await page.$eval('#templates-backups', (list) => list.hidden && list.children.length === 0),
             'the panel still lists backups after Start over');
    });
  });

  test('the open Templates panel shows the database again after Undo load', async () => {
    await withPage(async (page) => {
      await page.setViewport({ width: 1366, height: 768 });
      await page.waitForSelector('body.graphics', patience);
      const loadFile = async (file) => {
        const [chooser] = await Promise.all([page.waitForFileChooser(patience), page.click('#load-db')]);
        await chooser.accept([file]);
        await statusShows(page, 'loaded from');
      };
      const before = path.join(work, 'undo-before.dat');
      fs.writeFileSync(before, database());
      const loaded = path.join(work, 'expected', 'templates', 'DataBase.dat');
      await loadFile(before);
      await loadFile(loaded);
      const shows = (line) => page.waitForFunction(
        (t) => document.getElementById('templates-first-line')?.textContent === t, patience, line);
      await press(page, '#templates summary');
      await shows(glyvantaDb('eval', loaded).split('\n')[0]);
      await press(page, '#undo-load');
      await statusShows(page, 'is undone');
      const wanted = glyvantaDb('eval', before).split('\n')[0];
      await shows(wanted).catch(async () => {
        throw new Error(`after Undo load the panel says ${JSON.stringify(await firstLine(page))}, not ${wanted}`);
      });
    });
  });

  // A database of `count` records large enough to be shared out among the
  // panel's helper workers: six characters, each record its character's
  // pattern with about a quarter of its cells turned, so that eval finds
  // records recognised and a few confused.
  const sharedDatabase = (count) => {
    let seed = 7;
    const random = () => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return seed >>> 8;
    };
    const characters = 'ABCDEF';
    const patterns = [...characters].map(() => Array.from({ length: 625 }, () => random() % 2));
    const bytes = Buffer.alloc(629 * count);
    for (let n = 0; n < count; ++n) {
      const c = n % characters.length;
      bytes[629 * n] = characters.charCodeAt(c);
      bytes[629 * n + 1] = '='.charCodeAt(0);
      for (let k = 0; k < 625; ++k) bytes[629 * n + 2 + k] = 0x30 + (patterns[c][k] ^ (random() % 4 === 0 ? 1 : 0));
      bytes[629 * n + 627] = 13;
      bytes[629 * n + 628] = 10;
    }
    return bytes;
  };
  // glyvanta-db eval's first line and table rows, as the panel shows them.
  const evalFigures = (file) => {
    const report = JSON.parse(glyvantaDb('eval', '--json', file));
    return [glyvantaDb('eval', file).split('\n')[0], ...report.characters.map((c) =>
      [c.character, c.records, c.recognised, c.no_match,
       c.most_frequent_wrong_answer === null ? '-' : `${c.most_frequent_wrong_answer} (${c.wrong_answers})`].join('|'))];
  };
  const panelFigures = (page) => page.evaluate(() => [
    document.getElementById('templates-first-line').textContent,
    ...[...document.querySelectorAll('#templates-table tbody tr')].map((tr) =>
      [...tr.children].map((cell) => cell.textContent).join('|'))]);

  test('the Templates panel\'s figures, shared out among its workers, are eval\'s after a Teach, a remove and Restore',
       async () => {
    await withPage(async (page, downloads) => {
      await page.setViewport({ width: 1366, height: 768 });
      await page.waitForSelector('body.graphics', patience);
      const count = 1100;
      const file = path.join(work, 'templates-shared.dat');
      fs.writeFileSync(file, sharedDatabase(count));
      const [chooser] = await Promise.all([page.waitForFileChooser(patience), page.click('#load-db')]);
      await chooser.accept([file]);
      await statusShows(page, 'loaded from');
      // The figures once the panel names `records` records: eval's of the stored file.
      const agree = async (records, step) => {
        await page.waitForFunction((n) => {
          const p = document.getElementById('templates-first-line');
          return p && p.textContent.includes(`of ${n} records`);
        }, patience, records);
        const stored = path.join(work, 'templates-shared-stored.dat');
        fs.writeFileSync(stored, await download(page, downloads, '#download-db', 'DataBase.dat'));
        const wanted = evalFigures(stored);
        const shown = await panelFigures(page);
        assert(wanted[0].includes(`of ${records} records`), `after ${step}, glyvanta-db eval says ${wanted[0]}`);
        assert(shown.join('\n') === wanted.join('\n'),
               `after ${step} the panel shows\n${shown.join('\n')}\nwhere glyvanta-db eval says\n${wanted.join('\n')}`);
      };
      await press(page, '#templates summary');
      await agree(count, 'the open');
      const journey = loadJourney(path.join(work, 'expected', 'journey'));
      await play(page, journey, { to: 1, keep, name: 'shared' });
      await play(page, journey, { from: 5, to: 10, keep, name: 'shared' });
      await agree(count + 1, 'a Teach');
      await page.waitForSelector('.templates-page[data-complete] .templates-remove[data-record="2"]', patience);
      await press(page, '.templates-remove[data-record="2"]');
      await statusShows(page, 'Record 2 (B) removed');
      await agree(count, 'the remove');
      await press(page, '#templates-restore');
      await statusShows(page, 'as it was before the last remove');
      await agree(count + 1, 'Restore');
    });
  });

  // The pixels of a canvas of the page and of a PNG file, compared in the
  // browser: how many differ, or why they cannot be compared.
  const differingPixels = (page, selector, png) => page.evaluate(async (selector, png) => {
    const pixelsOf = async (source) => {
      const bitmap = await createImageBitmap(source);
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      return canvas.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const shown = await pixelsOf(document.querySelector(selector));
    const wanted = await pixelsOf(new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))], { type: 'image/png' }));
    if (shown.width !== wanted.width || shown.height !== wanted.height)
      return `${shown.width} x ${shown.height}, not ${wanted.width} x ${wanted.height}`;
    let differing = 0;
    for (let k = 0; k < shown.data.length; k += 4)
      differing += shown.data[k] !== wanted.data[k] || shown.data[k + 1] !== wanted.data[k + 1] ||
                   shown.data[k + 2] !== wanted.data[k + 2];
    return differing;
  }, selector, png.toString('base64'));

  test('the Templates panel\'s Why?: rank --png\'s picture of the screen, each template named with its score',
       async () => {
    await withPage(async (page, downloads) => {
      await page.setViewport({ width: 1366, height: 768 });
      await page.waitForSelector('body.graphics', patience);
      const fixture = path.join(work, 'expected', 'templates', 'DataBase.dat');
      const [chooser] = await Promise.all([page.waitForFileChooser(patience), page.click('#load-db')]);
      await chooser.accept([fixture]);
      await statusShows(page, 'loaded from');
      // The workbench with an L painted in its draw area.
      await play(page, loadJourney(path.join(work, 'expected', 'loaded')), { to: 3, keep, name: 'why' });
      const shot = path.join(work, 'why-screenshot.png');
      fs.writeFileSync(shot, await download(page, downloads, '#screenshot', 'GLYVANTA-0001.png'));
      const rankPng = path.join(work, 'why-rank.png');
      const rank = glyvantaDb('rank', '--png', rankPng, shot, fixture);
      // rank's rows, "   1       1  L             100           0": the text the picture carries.
      const named = rank.split('\n').filter((line) => /^ +[1-5] +[0-9]+ /.test(line)).map((line) => {
        const [, record, character, score] = line.trim().split(/ +/);
        return `${character}, record ${record}: ${score} %`;
      });
      assert(named.length === 2, `glyvanta-db rank said:\n${rank}`);

      await press(page, '#templates summary');
      await press(page, '#templates-why-button');
      await page.waitForSelector('#templates-why-picture', patience);
      const label = await page.$eval('#templates-why-picture', (c) => c.getAttribute('aria-label'));
      assert(label.endsWith(': ' + named.join('; ')), `the picture's text alternative is ${JSON.stringify(label)}`);
      assert(/^L, record 1: \d+ %; 7, record 2: \d+ %$/.test(named.join('; ')), `rank named ${named.join('; ')}`);
      const differing = await differingPixels(page, '#templates-why-picture', fs.readFileSync(rankPng));
      assert(differing === 0, `the picture differs from glyvanta-db rank --png's: ${differing} pixels`);
      await page.screenshot({ path: path.join(keep, 'templates-why-laptop.png') });
    });
  });
};
