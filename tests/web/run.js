// The browser tests: GLYVANTA's page in Debian's Chromium, driven as a user
// would drive it, against what the headless host showed.
//
//   node tests/web/run.js SITE_FOLDER NATIVE_BUILD_FOLDER
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, launch, openPage } = require('./harness');
const { loadJourney, play } = require('./journey');

const [site, build] = process.argv.slice(2);
if (!site || !build) {
  console.error('usage: node tests/web/run.js SITE_FOLDER NATIVE_BUILD_FOLDER');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glyvanta-web-'));
const expected = path.join(work, 'expected');
execFileSync(path.join(build, 'tests', 'glyvanta_web_expected'), [expected]);
// Pictures of failures stay here.
const keep = process.env.GLYVANTA_WEB_KEEP || path.join(build, 'web-test-pictures');
fs.mkdirSync(keep, { recursive: true });

const tests = [];
const test = (name, body) => tests.push({ name, body });

// A fresh browser (empty IndexedDB) with the page open, downloading into a folder.
async function withPage(body, options = {}) {
  const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
  const browser = await launch(options);
  try {
    const page = await openPage(browser, server.url, downloads);
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await body(page, downloads);
    if (errors.length) throw new Error('errors on the page: ' + errors.join('; '));
  } finally {
    await browser.close();
  }
}

// Clicks a button of the page and waits for the file it downloads.
async function download(page, folder, button, name) {
  const file = path.join(folder, name);
  if (fs.existsSync(file)) fs.unlinkSync(file);
  await page.click(button);
  await page.waitForFunction(() => true, { timeout: 1000 });
  const deadline = Date.now() + 20000;
  while (!fs.existsSync(file)) {
    if (Date.now() > deadline) throw new Error(`${name} was not downloaded`);
    await new Promise((resolve) => setImmediate(resolve));
  }
  return fs.readFileSync(file);
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// One 629-byte template record of `character`, ending in CR LF.
function assertRecords(bytes, characters) {
  assert(bytes.length === 629 * characters.length, `DataBase.dat has ${bytes.length} bytes, not ${629 * characters.length}`);
  for (let k = 0; k < characters.length; ++k) {
    const record = bytes.subarray(629 * k, 629 * (k + 1));
    assert(record[0] === characters.charCodeAt(k) && record[1] === 0x3d, `record ${k} is not of ${characters[k]}`);
    assert(record[627] === 13 && record[628] === 10, `record ${k} does not end in CR LF`);
  }
}

const journey = loadJourney(path.join(expected, 'journey'));

test('the whole journey shows the headless pictures and leaves the same files', async () => {
  await withPage(async (page, downloads) => {
    const title = await page.title();
    assert(title === 'GLYVANTA', `the page's title is ${title}`);
    await play(page, journey, { keep, name: 'journey' });
    await page.waitForSelector('body.ended #start-again', { visible: true, timeout: 30000 });
    assertRecords(await download(page, downloads, '#download-db', 'DataBase.dat'), 'L');
    const user = await download(page, downloads, '#download-user', 'UserData.dat');
    const wanted = fs.readFileSync(path.join(expected, 'journey', 'UserData.dat'));
    assert(user.equals(wanted), `UserData.dat holds ${JSON.stringify(user.toString())}, not ${JSON.stringify(wanted.toString())}`);
    // Start again: the opening screen comes back, the files are kept.
    await page.click('#start-again');
    await play(page, journey, { to: 1, keep, name: 'again' });
    assertRecords(await download(page, downloads, '#download-db', 'DataBase.dat'), 'L');
  });
});

module.exports = { test };

let server;
(async () => {
  server = await serve(site);
  const only = process.env.GLYVANTA_WEB_ONLY;
  let failed = 0;
  for (const { name, body } of tests) {
    if (only && !name.includes(only)) continue;
    const start = Date.now();
    try {
      await body();
      console.log(`PASS  ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
    } catch (error) {
      ++failed;
      console.log(`FAIL  ${name}: ${error.message}`);
    }
  }
  server.stop();
  fs.rmSync(work, { recursive: true, force: true });
  console.log(failed ? `web tests: ${failed} failed` : 'web tests: all passed');
  process.exit(failed ? 1 : 0);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
