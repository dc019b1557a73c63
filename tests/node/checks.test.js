// The project's own checks refuse what they are for: eslint's recommended
// rules a planted fault in a page module, .editorconfig's rules planted
// lines of JavaScript and CMake.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { ESLint } = require('eslint');
const { sections, propertiesOf, findings } = require('../../scripts/check_editorconfig');

const root = path.join(__dirname, '..', '..');

test('eslint refuses an unused variable and an undefined name in a page module', async () => {
  const eslint = new ESLint({ cwd: root });
  const planted = 'export const f = () => { const unused = 1; return notDefined; };\n';
  const [result] = await eslint.lintText(planted, { filePath: path.join(root, 'hosts/web/planted.js') });
  const rules = result.messages.map((message) => message.ruleId).sort();
  assert.deepStrictEqual(rules, ['no-undef', 'no-unused-vars']);
});

test('eslint passes the page modules as they are', async () => {
  const eslint = new ESLint({ cwd: root });
  const results = await eslint.lintFiles(['hosts/web/*.js']);
  assert.ok(results.some((result) => result.filePath.endsWith('page.js')), 'page.js was not linted');
  for (const result of results) assert.deepStrictEqual(result.messages, [], result.filePath);
});

test('.editorconfig\'s rules find planted faults in JavaScript, CMake and a Makefile', () => {
  const all = sections(fs.readFileSync(path.join(root, '.editorconfig'), 'utf8'));
  const cases = [
    ['hosts/web/page.js', 'const a = 1; \n', ['line 1: trailing blanks']],
    ['hosts/web/page.js', 'if (a) {\n\tb();\n}\n', ['line 2: a tab in its indent']],
    ['hosts/web/CMakeLists.txt', 'set(a b)\r\n', ['a CR in its line ends']],
    ['scripts/format.cmake', 'set(a b)', ['no final newline']],
    ['hosts/web/sw.js', Buffer.from([0x2f, 0x2f, 0xff, 0x0a]), ['not UTF-8']],
    ['Makefile', 'all:\n\techo\n', []],
    ['tests/data/crafted.dat', 'A=\r\n ', []],
  ];
  for (const [file, text, wanted] of cases) {
    const bytes = Buffer.isBuffer(text) ? text : Buffer.from(text);
    assert.deepStrictEqual(findings(bytes, propertiesOf(all, file)), wanted, file + ' ' + JSON.stringify(String(text)));
  }
});
