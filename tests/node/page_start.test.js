// The page's start as index.html asks for it: every module that page.js
// imports, directly or through another, is named by a modulepreload link, so
// that the browser asks for them all at once, and no link names a module the
// start does without (the workers' modules load only after the first frame).
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');

const web = path.join(__dirname, '..', '..', 'hosts', 'web');
// The two tables the native build makes, with what they import (nothing).
const generated = new Map([['web_keys.js', ''], ['web_buttons.js', ''], ['glyvanta.js', '']]);
const source = (name) => (generated.has(name) ? generated.get(name) : fs.readFileSync(path.join(web, name), 'utf8'));

// The modules `name` imports statically (`import ... from './x.js'`, `import './x.js'`).
const importsOf = (text) => [...text.matchAll(/^\s*import\s+(?:[^'";]*?\s+from\s+)?'\.\/([^']+)'/gm)].map((m) => m[1]);

// Every module of the start: page.js and all it imports, at any depth.
const startModules = (read = source) => {
  const found = new Set();
  const visit = (name) => {
    if (found.has(name)) return;
    found.add(name);
    for (const next of importsOf(read(name))) visit(next);
  };
  visit('page.js');
  return found;
};

const preloaded = (html) =>
  new Set([...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]));

test('index.html preloads exactly the modules of the page\'s start', () => {
  const html = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
  assert.deepEqual([...preloaded(html)].sort(), [...startModules()].sort());
});

test('the module walk finds imports at every depth and of every form', () => {
  const files = {
    'page.js': "import { a } from './a.js';\nimport './side.js';\n",
    'a.js': "import {\n  b,\n} from './b.js';\nexport const a = 1;\n",
    'b.js': "export const b = 2; // import { c } from './c.js' in a comment after code is not read\n",
    'side.js': '',
  };
  assert.deepEqual([...startModules((name) => files[name])].sort(), ['a.js', 'b.js', 'page.js', 'side.js']);
});

test('the main script and the program\'s WebAssembly are asked for by index.html', () => {
  const html = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
  assert.match(html, /<script type="module" src="page.js"><\/script>/);
  assert.match(html, /fetch\('glyvanta.wasm'\)/);
  // The fetch of the WebAssembly comes before the style sheet, which a script waits for.
  assert.ok(html.indexOf("fetch('glyvanta.wasm')") < html.indexOf('rel="stylesheet"'));
});
