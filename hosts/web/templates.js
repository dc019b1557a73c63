// The "Templates" panel beside the screen: how well the stored templates
// recognise each other (glyvanta-db eval's first line and its table), all of
// them as the sheet's tiles, a remove button on each tile and Restore, which
// takes back the newest step of the database's history (store.js): the
// last remove, restore or load, keeping the records taught since; the list
// of its backups; and "Why?", the drawing now in the draw area beside its
// five best templates.  The work is glyvanta-db's own code, compiled into a
// module of its own (glyvanta_templates.js), which a worker runs
// (templates_worker.js) off the page's main thread: it keeps the database it
// last read, so that after a Teach, a remove or a Restore it compares again
// only what changed.  The worker starts once the page shows the program's
// first frame, before the service worker is registered (startTemplates,
// from page.js), so that the panel runs the build the page started with
// even after a newer build's service worker has taken over.  The panel reads the stored DataBase.dat, the one
// truth, and replaces it only under the lock that every tab of the page
// shares, as Load does; the program sees the new file at its next opening of it.
import { $ } from './dom.js';
import { status, failed } from './status.js';
import { files as stored, onFilesClosed } from './storage.js';
import { showBackups } from './backups.js';
import { screenPixels } from './screen.js';
import { askWorker as ask, stepBack, removeStored, onStoredChange } from './panel_worker.js';

const database = 'DataBase.dat';

// ---- the panel --------------------------------------------------------------
const element = (tag, properties, ...children) => {
  const made = Object.assign(document.createElement(tag), properties || {});
  for (const child of children) made.append(child);
  return made;
};
const shownCharacter = (code) => (code > 0x20 && code < 0x7f ? String.fromCharCode(code)
                                                              : '0x' + code.toString(16).toUpperCase().padStart(2, '0'));

let shown = false;  // whether the panel shows the worker's last view
let showing = Promise.resolve(); // the last show asked for
let turned = 0;     // the sheet's page shown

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

// The page's picture goes onto it one strip a frame, each strip with the
// remove buttons of its tiles, so that no frame lays out thousands of
// buttons or hands the whole picture to the screen at once; a strip out of
// sight is neither laid out nor painted (layout.css).  A hidden page draws
// no frames: a strip waits for one at most this long.
const frameWait = 100;
const nextFrame = () => new Promise((resolve) => {
  const timer = setTimeout(resolve, frameWait);
  requestAnimationFrame(() => { clearTimeout(timer); resolve(); });
});

// The remove button of a tile at (x, y) of the page, in a strip from `top` on.
const removeButton = (view, [record, code, x, y], top) => {
  const character = shownCharacter(code);
  const button = element('button', { type: 'button', className: 'templates-remove', textContent: '\u00d7',
                                     title: 'Remove record ' + record + ' (' + character + ')' });
  button.setAttribute('aria-label', 'Remove record ' + record + ', the template of ' + character);
  button.dataset.record = record;
  button.dataset.character = character;
  button.style.left = x + view.tile[0] - 18 + 'px';
  button.style.top = y - top + 2 + 'px';
  return button;
};

// Page k of the sheet: its picture with a remove button on each tile.
const sheetPage = async (view, k, into) => {
  const page = element('div', { className: 'templates-page' });
  page.style.width = view.pages[k].width + 'px';
  page.style.height = view.pages[k].height + 'px';
  page.addEventListener('click', (event) => {
    const button = event.target.closest('.templates-remove');
    if (button) remove(Number(button.dataset.record), button.dataset.character)
      .catch(failed('The record could not be removed'));
  });
  into.replaceChildren(page);
  const { width, tiles, strips } = await ask({ kind: 'page', page: k });
  let top = 0;
  let next = 0;
  for (const bitmap of strips) {
    await nextFrame();
    if (!page.isConnected) return;
    const height = bitmap.height;
    const strip = element('div', { className: 'templates-strip' });
    strip.style.height = height + 'px';
    // The worker's picture handed over as it is, without drawing it again.
    const canvas = element('canvas', { width, height, className: 'templates-picture' });
    canvas.setAttribute('aria-hidden', 'true');
    canvas.getContext('bitmaprenderer').transferFromImageBitmap(bitmap);
    const first = next;
    while (next < tiles.length && tiles[next][3] < top + height) ++next;
    strip.append(canvas, ...tiles.slice(first, next).map((tile) => removeButton(view, tile, top)));
    page.append(strip);
    top += height;
  }
  page.dataset.complete = 'true';
};

// The sheet, one page at a time (a page holds up to 2,000 tiles), with a
// button for each page when there are several.
const sheet = (view) => {
  const shownPage = element('div');
  const turn = (k) => {
    turned = k;
    sheetPage(view, k, shownPage).catch(failed('The sheet could not be shown'));
    choices.forEach((button, n) => button.setAttribute('aria-pressed', String(n === k)));
  };
  const choices = view.pages.length < 2 ? [] : view.pages.map((p, k) => {
    const button = element('button', { type: 'button', textContent: 'Page ' + (k + 1) });
    button.addEventListener('click', () => turn(k));
    return button;
  });
  const made = element('div', { className: 'templates-sheet' },
                       ...(choices.length ? [element('div', { className: 'templates-actions' }, ...choices)] : []),
                       shownPage);
  turn(Math.min(turned, view.pages.length - 1));
  return made;
};

// The sign that the first comparison is under way: how far it has come.
const progressSign = (body) => {
  const bar = element('progress', { id: 'templates-progress', max: 1, value: 0 });
  const words = element('span');
  body.replaceChildren(element('p', { id: 'templates-first-line' }, 'Comparing every template with every other: ',
                                bar, ' ', words));
  return (done, total) => {
    bar.max = total;
    bar.value = done;
    words.textContent = Math.floor((100 * done) / total) + ' %';
  };
};

// The panel drawn for the stored database as it is now.  Where the files
// are stored in the browser the worker reads the database itself.
const databaseRequest = async () => {
  if (await stored.inBrowser()) return { stored: true };
  return { bytes: (await stored.read(database)) || new Uint8Array(0) };
};
const draw = async () => {
  const [kept, request] = await Promise.all([showBackups($('templates-backups')), databaseRequest()]);
  $('templates-restore').disabled = !kept;
  const body = $('templates-view');
  // The sign shows only when the worker has every pair to compare.
  let progress = null;
  const answer = await ask({ kind: 'view', shown, ...request }, [], (done, total) => {
    if (!progress) progress = progressSign(body);
    progress(done, total);
  });
  if (answer.same) return;
  if (answer.none) {
    shown = false;
    body.replaceChildren(element('p', { id: 'templates-first-line',
                                        textContent: 'There are no templates yet: teach a character first.' }));
    return;
  }
  const view = JSON.parse(answer.json);
  shown = !view.error;
  if (view.error) {
    body.replaceChildren(element('p', { id: 'templates-first-line', textContent: view.error }));
    return;
  }
  const parts = [element('p', { id: 'templates-first-line', textContent: view.first_line })];
  if (view.eval.left_out.records)
    parts.push(element('p', { textContent: 'Left out, as recognition never sees them: ' +
                                           view.eval.left_out.records + ' records.' }));
  if (view.eval.records > 1) parts.push(table(view.eval.characters));
  body.replaceChildren(...parts);
  // The sheet follows the figures.
  if (view.pages.length) body.append(sheet(view));
};
// Each show reads the stored file after the one before it has ended.
const show = () => (showing = showing.then(draw, draw));

// Record `record` taken out of the stored database, which must still be the
// one the panel shows (the worker compares); the database before it is kept
// as the backup.
const remove = async (record, character) => {
  if (!confirm('Remove record ' + record + ', the template of \u201c' + character + '\u201d, from DataBase.dat?\n\n' +
               '\u201cRestore\u201d brings it back.')) return;
  const inWorker = shown ? await removeStored(record) : null;
  const done = inWorker ? inWorker.done : await removeHere(record);
  await show();
  status(done === 'removed' ? 'Record ' + record + ' (' + character + ') removed from DataBase.dat.'
              : 'DataBase.dat changed meanwhile; nothing was removed. The panel shows it as it is now.');
};

// The same where the files live in the tab's memory: the worker takes the
// record out of the bytes it shows; the store replaces the file only while
// it still holds those bytes.
const removeHere = async (record) => {
  const now = await stored.read(database);
  if (!now || !shown) return 'changed';
  const { result, kept } = await ask({ kind: 'without', bytes: now, record });
  return result === 'changed' ? result : (await stored.change((store) => store.remove(now, () => kept))).done;
};

// "Why?": the drawing in the draw area as the program's screen shows it now,
// beside its five best templates of the stored database, with a text that
// names each of them for a screen reader.
const why = async () => {
  const place = $('templates-why');
  const screen = screenPixels();
  const request = await databaseRequest();
  if (!screen) {
    place.replaceChildren(element('p', { textContent: 'The program shows no screen to look at.' }));
    return;
  }
  const { json, bitmap } = await ask({ kind: 'why', screen, ...request }, [screen.buffer]);
  const picture = JSON.parse(json);
  if (picture.error) {
    place.replaceChildren(element('p', { id: 'templates-why-text', textContent: 'Why? ' + picture.error + '.' }));
    return;
  }
  const canvas = element('canvas', { id: 'templates-why-picture', width: picture.width, height: picture.height,
                                     className: 'templates-picture' });
  canvas.getContext('2d').drawImage(bitmap, 0, 0);
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', 'The drawing in the draw area beside its best templates: ' + picture.text);
  place.replaceChildren(canvas, element('p', { id: 'templates-why-text', textContent: picture.text }));
};

// The newest backup back, with the records taught since; what it replaces
// becomes a backup in turn, so that a second Restore undoes the first.
const restore = async () => {
  const done = await stepBack('restore');
  await show();
  const step = { 'undo load': 'undo of a load' }[done && done.step] || (done && done.step);
  status(done ? 'DataBase.dat is as it was before the last ' + step + ', from backup ' + done.backup +
                (done.taught ? ', with ' + done.taught + ' taught since' : '') + '; what it held is backup ' +
                done.kept + '.' : 'There is no backup to restore.');
};

// The worker started; settles once it holds glyvanta-db's code (its first
// answer, to an empty database, comes only then), and shows nothing.
export const startTemplates = () => ask({ kind: 'view', shown: false, bytes: new Uint8Array(0) }).then(() => {}, () => {});

export const wireTemplates = () => {
  const details = $('templates');
  // A step that changed the stored database elsewhere (Undo load) shows at once.
  onStoredChange(() => {
    if (details.open) show().catch(failed('The templates could not be shown'));
  });
  details.addEventListener('toggle', () => {
    if (details.open) show().catch(failed('The templates could not be shown'));
  });
  $('templates-refresh').addEventListener('click', () => show().catch(failed('The templates could not be shown')));
  $('templates-restore').addEventListener('click', () => restore().catch(failed('The backup could not be restored')));
  $('templates-why-button').addEventListener('click', () => why().catch(failed('Why? could not be shown')));
  // What the program or another tab stored since shows once the program closes its files again.
  onFilesClosed(() => {
    if (details.open) show().catch(failed('The templates could not be shown'));
  });
};
