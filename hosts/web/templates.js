// The "Templates" panel beside the screen: how well the stored templates
// recognise each other (glyvanta-db eval's first line and its table), all of
// them as the sheet's tiles, a remove button on each tile and Restore, which
// brings back the database as it was before the last remove (kept in store
// as DataBase.dat.bak).  The work is glyvanta-db's own code, compiled into a
// module of its own (glyvanta_templates.js), which the panel loads when it is
// first opened.  The panel reads the stored DataBase.dat, the one truth, and
// replaces it only under the lock that every tab of the page shares, as Load
// does; the program sees the new file at its next opening of it.
import { $ } from './dom.js';
import { status, failed } from './status.js';
import { files as stored, onFilesClosed } from './storage.js';

const database = 'DataBase.dat';
const backup = database + '.bak';

// ---- the files: read the stored database, replace it whole under the lock --
const files = {
  read: (name) => stored.read(name),
  // Runs work({ read, replace }) under the lock; read gives the stored bytes
  // or null, replace(name, bytes or null) stores a file whole.
  change: (work) => stored.change((store) => work({
    read: async (name) => { const stored = await store.read(name); return stored ? stored.bytes : null; },
    replace: (name, bytes) => store.replace(name, bytes),
  })),
};

// ---- glyvanta-db's code -----------------------------------------------------
let tools = null;
const module = () => {
  if (!tools) {
    tools = import('./glyvanta_templates.js').then((made) => made.default(),
                                                   () => { throw new Error('glyvanta_templates.js could not be loaded'); });
    tools.catch(() => { tools = null; });
  }
  return tools;
};
// Calls `use(address, length)` with `bytes` copied into the module.
const withBytes = (m, bytes, use) => {
  const at = m._malloc(Math.max(bytes.length, 1));
  try {
    m.HEAPU8.set(bytes, at);
    return use(at, bytes.length);
  } finally {
    m._free(at);
  }
};
const viewOf = (m, bytes) => JSON.parse(m.UTF8ToString(withBytes(m, bytes, (at, n) => m._glyvanta_templates_view(at, n))));
const pagePixels = (m, k, width, height) => {
  const at = m._glyvanta_templates_page(k);
  return new ImageData(new Uint8ClampedArray(m.HEAPU8.slice(at, at + width * height * 4).buffer), width, height);
};
// The bytes without record `record`, as glyvanta-db remove writes them; null when there is no such record.
const without = (m, bytes, record) => withBytes(m, bytes, (at, n) => {
  const kept = m._glyvanta_templates_without(at, n, record);
  return kept ? m.HEAPU8.slice(kept, kept + m._glyvanta_templates_length()) : null;
});

// ---- the panel --------------------------------------------------------------
const element = (tag, properties, ...children) => {
  const made = Object.assign(document.createElement(tag), properties || {});
  for (const child of children) made.append(child);
  return made;
};
const shownCharacter = (code) => (code > 0x20 && code < 0x7f ? String.fromCharCode(code)
                                                              : '0x' + code.toString(16).toUpperCase().padStart(2, '0'));
const sameBytes = (a, b) => !!a && !!b && a.length === b.length && a.every((byte, k) => byte === b[k]);

let shown = null;   // the stored bytes the panel shows
let showing = Promise.resolve(); // the last show asked for

const table = (characters) => {
  const head = element('tr', null, ...['character', 'records', 'recognised', 'no match', 'most frequent wrong answer']
    .map((title) => element('th', { scope: 'col', textContent: title })));
  const rows = characters.map((c) => element('tr', null,
    element('th', { scope: 'row', textContent: c.character }),
    ...[c.records, c.recognised, c.no_match].map((n) => element('td', { textContent: String(n) })),
    element('td', { textContent: c.most_frequent_wrong_answer === null ? '-'
                                 : c.most_frequent_wrong_answer + ' (' + c.wrong_answers + ')' })));
  return element('table', { id: 'templates-table' }, element('thead', null, head), element('tbody', null, ...rows));
};

// Page k of the sheet: its picture with a remove button on each tile.
const sheetPage = (m, view, k) => {
  const { width, height, tiles } = view.pages[k];
  const canvas = element('canvas', { width, height, className: 'templates-picture' });
  canvas.getContext('2d').putImageData(pagePixels(m, k, width, height), 0, 0);
  canvas.setAttribute('aria-hidden', 'true');
  const buttons = tiles.map(([record, code, x, y]) => {
    const character = shownCharacter(code);
    const button = element('button', { type: 'button', className: 'templates-remove', textContent: '\u00d7',
                                       title: 'Remove record ' + record + ' (' + character + ')' });
    button.setAttribute('aria-label', 'Remove record ' + record + ', the template of ' + character);
    button.dataset.record = record;
    button.style.left = x + view.tile[0] - 18 + 'px';
    button.style.top = y + 2 + 'px';
    button.addEventListener('click', () => remove(record, character).catch(failed('The record could not be removed')));
    return button;
  });
  return element('div', { className: 'templates-page' }, canvas, ...buttons);
};

// The sheet, one page at a time (a page holds up to 2,000 tiles), with a
// button for each page when there are several.
const sheet = (m, view) => {
  const shownPage = element('div');
  const turn = (k) => {
    shownPage.replaceChildren(sheetPage(m, view, k));
    choices.forEach((button, n) => button.setAttribute('aria-pressed', String(n === k)));
  };
  const choices = view.pages.length < 2 ? [] : view.pages.map((p, k) => {
    const button = element('button', { type: 'button', textContent: 'Page ' + (k + 1) });
    button.addEventListener('click', () => turn(k));
    return button;
  });
  turn(0);
  return element('div', { className: 'templates-sheet' },
                 ...(choices.length ? [element('div', { className: 'templates-actions' }, ...choices)] : []),
                 shownPage);
};

// The panel drawn for the stored database as it is now.
const draw = async () => {
  const [bytes, kept] = await Promise.all([files.read(database), files.read(backup)]);
  $('templates-restore').disabled = !kept;
  if (sameBytes(bytes, shown)) return;
  const body = $('templates-view');
  if (!bytes || bytes.length === 0) {
    shown = bytes;
    body.replaceChildren(element('p', { id: 'templates-first-line',
                                        textContent: 'There are no templates yet: teach a character first.' }));
    return;
  }
  const m = await module();
  const view = viewOf(m, bytes);
  shown = bytes;
  if (view.error) {
    body.replaceChildren(element('p', { id: 'templates-first-line', textContent: view.error }));
    return;
  }
  const parts = [element('p', { id: 'templates-first-line', textContent: view.first_line })];
  if (view.eval.left_out.records)
    parts.push(element('p', { textContent: 'Left out, as recognition never sees them: ' +
                                           view.eval.left_out.records + ' records.' }));
  if (view.eval.records > 1) parts.push(table(view.eval.characters));
  if (view.pages.length) parts.push(sheet(m, view));
  body.replaceChildren(...parts);
};
// Each show reads the stored file after the one before it has ended.
const show = () => (showing = showing.then(draw, draw));

// Record `record` taken out of the stored database, which must still be the
// one the panel shows; the database before it is kept as the backup.
const remove = async (record, character) => {
  if (!confirm('Remove record ' + record + ', the template of \u201c' + character + '\u201d, from DataBase.dat?\n\n' +
               '\u201cRestore\u201d brings it back.')) return;
  const m = await module();
  const before = shown;
  const done = await files.change(async (store) => {
    const now = await store.read(database);
    if (!sameBytes(now, before)) return 'changed';
    const kept = without(m, now, record);
    if (!kept) return 'gone';
    await store.replace(backup, now);
    await store.replace(database, kept);
    return 'removed';
  });
  await show();
  status(done === 'removed' ? 'Record ' + record + ' (' + character + ') removed from DataBase.dat.'
              : 'DataBase.dat changed meanwhile; nothing was removed. The panel shows it as it is now.');
};

// The backup and DataBase.dat change places, so that a second Restore undoes the first.
const restore = async () => {
  const done = await files.change(async (store) => {
    const kept = await store.read(backup);
    if (!kept) return false;
    const now = await store.read(database);
    await store.replace(database, kept);
    await store.replace(backup, now);
    return true;
  });
  await show();
  status(done ? 'DataBase.dat is as it was before the last remove.' : 'There is no remove to undo.');
};

export const wireTemplates = () => {
  const details = $('templates');
  details.addEventListener('toggle', () => {
    if (details.open) show().catch(failed('The templates could not be shown'));
  });
  $('templates-refresh').addEventListener('click', () => show().catch(failed('The templates could not be shown')));
  $('templates-restore').addEventListener('click', () => restore().catch(failed('The backup could not be restored')));
  // What the program or another tab stored since shows once the program closes its files again.
  onFilesClosed(() => {
    if (details.open) show().catch(failed('The templates could not be shown'));
  });
};
