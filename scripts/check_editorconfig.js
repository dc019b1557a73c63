// Holds the project's text files to .editorconfig's rules: charset utf-8,
// end_of_line lf, insert_final_newline, trim_trailing_whitespace and
// indent_style space (no tab in a line's indent).  indent_size and
// max_line_length are the C++'s, which clang-format holds it to (the ctest
// source_format); elsewhere they are for editors, as lines that continue
// another are indented to their opening.  The files are those git tracks,
// less those with a NUL byte (pictures); the ctest file_format runs this.
//
//   node scripts/check_editorconfig.js [SOURCE_DIR]
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || path.join(__dirname, '..'));

// The sections of an .editorconfig, in order: { matches(file), properties }.
const sections = (text) => {
  const found = [];
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith('#') || line.startsWith(';')) continue;
    const header = /^\[(.*)\]$/.exec(line);
    if (header) {
      found.push({ matches: globMatcher(header[1]), properties: {} });
    } else if (found.length) {
      const [key, value] = line.split('=').map((part) => part.trim().toLowerCase());
      found[found.length - 1].properties[key] = value;
    }
  }
  return found;
};

// An .editorconfig glob: `*` within a name, `**` across folders, {a,b} one
// of; one without a slash matches a file's name in any folder.
const globMatcher = (glob) => {
  let pattern = '';
  for (let k = 0; k < glob.length; ++k) {
    const c = glob[k];
    if (c === '*' && glob[k + 1] === '*') { pattern += '.*'; ++k; }
    else if (c === '*') pattern += '[^/]*';
    else if (c === '?') pattern += '[^/]';
    else if (c === '{') pattern += '(?:';
    else if (c === '}') pattern += ')';
    else if (c === ',') pattern += '|';
    else pattern += c.replace(/[.+^$()|[\]\\]/g, '\\$&');
  }
  const anywhere = !glob.includes('/');
  const expression = new RegExp((anywhere ? '(?:^|/)' : '^') + pattern + '$');
  return (file) => expression.test(file);
};

// A file's properties: every matching section's, the later ones winning.
const propertiesOf = (all, file) => {
  const properties = {};
  for (const section of all) if (section.matches(file)) Object.assign(properties, section.properties);
  return properties;
};

// What in `bytes` breaks `properties`, each as "line N: what".
const findings = (bytes, properties) => {
  const found = [];
  const text = bytes.toString('utf8');
  if (properties.charset === 'utf-8' && !Buffer.from(text, 'utf8').equals(bytes)) found.push('not UTF-8');
  if (properties.end_of_line === 'lf' && bytes.includes(13)) found.push('a CR in its line ends');
  if (properties.insert_final_newline === 'true' && bytes.length && bytes[bytes.length - 1] !== 10)
    found.push('no final newline');
  text.split('\n').forEach((line, k) => {
    const where = 'line ' + (k + 1) + ': ';
    if (properties.trim_trailing_whitespace === 'true' && /[ \t]+\r?$/.test(line)) found.push(where + 'trailing blanks');
    if (properties.indent_style === 'space' && /^ *\t/.test(line)) found.push(where + 'a tab in its indent');
  });
  return found;
};

const check = () => {
  const all = sections(fs.readFileSync(path.join(root, '.editorconfig'), 'utf8'));
  const tracked = execFileSync('git', ['ls-files', '-z'], { cwd: root, encoding: 'utf8' }).split('\0').filter(Boolean);
  let files = 0;
  const failures = [];
  for (const file of tracked) {
    const full = path.join(root, file);
    if (!fs.existsSync(full) || !fs.statSync(full).isFile()) continue;
    const properties = propertiesOf(all, file);
    if (!Object.values(properties).some((value) => value !== 'unset')) continue;
    const bytes = fs.readFileSync(full);
    if (bytes.includes(0)) continue;
    ++files;
    for (const finding of findings(bytes, properties)) failures.push(file + ': ' + finding);
  }
  return { files, failures };
};

if (require.main === module) {
  const { files, failures } = check();
  if (failures.length) {
    console.error(failures.length + ' places off .editorconfig:\n  ' + failures.join('\n  '));
    process.exit(1);
  }
  console.log(files + ' files hold to .editorconfig');
}

module.exports = { sections, propertiesOf, findings };
