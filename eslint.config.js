// eslint's recommended rules over the project's JavaScript: the page's
// modules and service worker (hosts/web), and the node scripts and tests
// that check them (tests/web, tests/node, scripts).  make test runs it as
// the ctest page_lint.
'use strict';
const js = require('@eslint/js');

// What the page's code takes from the browser.
const browser = Object.fromEntries([
  'window', 'document', 'navigator', 'location', 'console', 'performance', 'confirm', 'getComputedStyle',
  'setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'MessageChannel',
  'ResizeObserver', 'WebAssembly', 'indexedDB', 'IDBKeyRange', 'Blob', 'URL', 'ImageData', 'DOMException',
  'AbortController', 'TextDecoder', 'fetch', 'atob', 'btoa', 'createImageBitmap', 'OffscreenCanvas', 'KeyboardEvent',
  'matchMedia', 'MutationObserver',
].map((name) => [name, 'readonly']));
// A service worker's own.
const worker = Object.fromEntries(['self', 'caches', 'fetch', 'Request', 'Response', 'console']
  .map((name) => [name, 'readonly']));
// Node's, for the scripts and tests.
const node = Object.fromEntries([
  'require', 'module', 'process', 'console', '__dirname', 'Buffer', 'setTimeout', 'clearTimeout', 'setImmediate',
  'structuredClone', 'URL', 'TextDecoder', 'performance',
].map((name) => [name, 'readonly']));

module.exports = [
  { ignores: ['build*/**', 'node_modules/**'] },
  js.configs.recommended,
  { files: ['hosts/web/**/*.js'], languageOptions: { sourceType: 'module', globals: browser } },
  { files: ['hosts/web/sw.js'], languageOptions: { sourceType: 'script', globals: worker } },
  { files: ['eslint.config.js', 'tests/**/*.js', 'scripts/**/*.js'],
    languageOptions: { sourceType: 'commonjs', globals: node } },
  // What the browser tests hand the page to run there.
  { files: ['tests/web/**/*.js'], languageOptions: { globals: { ...browser, glyvanta: 'readonly' } } },
];
