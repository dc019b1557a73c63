// What the browser tests share: the page served from 127.0.0.1, and Debian's
// Chromium driven through puppeteer-core.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

// Serves `folder` over HTTP on 127.0.0.1, at an address the system picks;
// resolves to { url, stop } once the server says where it listens.
function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
                         { cwd: folder, stdio: ['ignore', 'pipe', 'ignore'] });
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      // "Serving HTTP on 127.0.0.1 … (http://127.0.0.1:NNNN/) …"
      const address = /\((http:\/\/127\.0\.0\.1:\d+\/)\)/.exec(said);
      if (address) resolve({ url: address[1], stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error(`the web server stopped (${code})`)));
  });
}

// The chromium that GLYVANTA_CHROMIUM names; else the first chromium on
// PATH; else Debian's, /usr/bin/chromium.
function findChromium() {
  if (process.env.GLYVANTA_CHROMIUM) return process.env.GLYVANTA_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder, 'chromium');
    if (folder && fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}
const chromium = findChromium();
// Chromium's sandbox refuses to start as root; for everyone else it stays on.
const sandboxFlags = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];

// A headless Chromium with a profile of its own (so its IndexedDB starts empty).
async function launch(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'glyvanta-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    // Nothing of Chromium's own goes out to the network: the page is all there is.
    args: [...sandboxFlags, '--headless=new', '--disable-gpu', '--no-first-run', '--disable-dev-shm-usage',
           '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
           '--autoplay-policy=no-user-gesture-required', ...(options.args || [])],
    defaultViewport: options.viewport || { width: 1024, height: 768 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); fs.rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

// A page of the browser that downloads into `folder`.  page.downloaded(name)
// resolves to the file's path once Chromium says the download of `name` is
// complete (the file exists, empty, before that).  `script`, when given, runs
// in the page before any of the page's own.
async function openPage(browser, url, folder, script) {
  const page = await browser.newPage();
  if (script) await page.evaluateOnNewDocument(script);
  if (folder) {
    const session = await page.createCDPSession();
    const names = new Map();
    const waiting = [];
    session.on('Browser.downloadWillBegin', (event) => names.set(event.guid, event.suggestedFilename));
    session.on('Browser.downloadProgress', (event) => {
      if (event.state !== 'completed') return;
      const name = names.get(event.guid);
      for (let k = waiting.length - 1; k >= 0; --k) {
        if (waiting[k].name !== name) continue;
        waiting[k].resolve(path.join(folder, name));
        waiting.splice(k, 1);
      }
    });
    page.downloaded = (name) => new Promise((resolve) => waiting.push({ name, resolve }));
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  }
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto(url);
  return page;
}

module.exports = { serve, launch, openPage };
