// The service worker that make_sw.cmake writes: its cache's name follows
// every byte of every file it keeps, and its template is JavaScript that
// the build's line replaces.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const web = path.join(__dirname, '..', '..', 'hosts', 'web');
const kept = ['index.html', 'glyvanta.js', 'glyvanta.wasm'];

// A site of `contents` (name → text) and the build line of its sw.js, made by make_sw.cmake.
const build = (contents) => {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'glyvanta-sw-'));
  try {
    for (const [name, text] of Object.entries(contents)) fs.writeFileSync(path.join(site, name), text);
    execFileSync('cmake', [`-DTEMPLATE=${path.join(web, 'sw.js')}`, `-DOUTPUT=${path.join(site, 'sw.js')}`,
                           `-DSITE=${site}`, '-DVERSION=9.8.7', `-DKEPT=${kept.join(',')}`,
                           '-P', path.join(web, 'make_sw.cmake')]);
    const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
    const line = /^const build = (.*);$/m.exec(worker);
    assert.ok(line, 'sw.js has no build line');
    // What remains is the template's, line for line.
    assert.equal(worker.replace(line[0], ''), fs.readFileSync(path.join(web, 'sw.js'), 'utf8').replace(/^const build = .*;$/m, ''));
    return JSON.parse(line[1]);
  } finally {
    fs.rmSync(site, { recursive: true, force: true });
  }
};

const first = { 'index.html': '<!doctype html>', 'glyvanta.js': 'export default 1;\n', 'glyvanta.wasm': '\0asm\x01' };

test('two builds that differ in one byte of one kept file have two cache names', () => {
  const made = build(first);
  assert.deepEqual(made.kept, kept);
  assert.match(made.cacheName, /^glyvanta-9\.8\.7-[0-9a-f]{16}$/);
  assert.equal(build({ ...first }).cacheName, made.cacheName, 'the same files gave another name');
  for (const name of kept) {
    const changed = { ...first, [name]: first[name].slice(0, -1) + String.fromCharCode(first[name].charCodeAt(first[name].length - 1) ^ 1) };
    assert.notEqual(build(changed).cacheName, made.cacheName, `a byte of ${name} changed and the name did not`);
  }
});

test('the template without the build\'s line is valid JavaScript that keeps nothing', () => {
  const template = fs.readFileSync(path.join(web, 'sw.js'), 'utf8');
  const line = /^const build = (.*);$/m.exec(template);
  assert.deepEqual(JSON.parse(line[1]).kept, []);
});
