// Loading a DataBase.dat into the page, undoing the load, and Start over.  A
// file is checked before it replaces anything, by glyvanta-db check's own code
// compiled into the page (glyvanta_check_load): one that holds no whole
// record, or that would hide the records taught behind it, is refused; one
// with other findings is loaded once the user has seen them.  Each load keeps
// the database it replaces, for "Undo load", until the next load or Start over.
import { $ } from './dom.js';
import { joined } from './bytes.js';
import { started } from './program.js';
import { status, failed } from './status.js';
import { files } from './storage.js';

const database = files.names[0];

const plural = (n, one, many) => n + ' ' + (n === 1 ? one : many);

// The check of `bytes`: { verdict: 'fine' | 'confirm' | 'refuse', reason, records, findings, first }.
const check = async (bytes) => {
  const m = await started;
  const at = m._malloc(Math.max(bytes.length, 1));
  try {
    m.HEAPU8.set(bytes, at);
    return JSON.parse(m.UTF8ToString(m._glyvanta_check_load(at, bytes.length)));
  } finally {
    m._free(at);
  }
};

const showUndo = (shown) => { $('undo-load').hidden = !shown; };

// Whether the user wants a file with findings loaded, having seen the first few.
const confirmFindings = (name, result) => {
  const left = result.findings - result.first.length;
  const more = left > 0 ? '\n\u2026 and ' + left + ' more.' : '';
  return confirm(name + ' differs from what teaching writes: ' + plural(result.findings, 'finding', 'findings') +
                 '.\n\n' + result.first.join('\n') + more + '\n\nLoad it all the same?');
};

const load = async (file) => {
  if (!file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const result = await check(bytes);
  if (result.verdict === 'refuse') {
    status(file.name + ' was not loaded: ' + result.reason + '.');
    return;
  }
  if (result.verdict === 'confirm' && !confirmFindings(file.name, result)) {
    status(file.name + ' was not loaded.');
    return;
  }
  await files.change(async (store) => {
    const previous = await store.read(database);
    await store.setUndo({ previous: previous ? previous.bytes : null, loadedLength: bytes.length, name: file.name });
    await store.replace(database, bytes);
  });
  showUndo(true);
  status('DataBase.dat loaded from ' + file.name + ' (' + plural(result.records, 'record', 'records') + ').');
};

// The database from before the last load, with the records taught since.
const undoLoad = async () => {
  const undone = await files.change(async (store) => {
    const undo = await store.undo();
    if (!undo) return null;
    const now = await store.read(database);
    const taught = now && now.bytes.length > undo.loadedLength ? now.bytes.slice(undo.loadedLength)
                                                                : new Uint8Array(0);
    const back = undo.previous ? joined([undo.previous, taught]) : taught.length ? taught : null;
    await store.replace(database, back);
    await store.setUndo(null);
    return { name: undo.name, taught: taught.length };
  });
  showUndo(false);
  if (!undone) { status('There is no load to undo.'); return; }
  const since = undone.taught ? ', with ' + plural(Math.round(undone.taught / 629), 'record', 'records') +
                                ' taught since' : '';
  status('The load of ' + undone.name + ' is undone: DataBase.dat is as it was before' + since + '.');
};

const startOver = async () => {
  if (!confirm('Delete DataBase.dat and UserData.dat?')) return;
  await files.change(async (store) => {
    for (const name of files.names) await store.replace(name, null);
    await store.setUndo(null);
  });
  showUndo(false);
  status('Both files deleted.');
};

export const wireLoads = () => {
  $('load-db').addEventListener('click', () => $('load-file').click());
  $('load-file').addEventListener('change', (event) => {
    load(event.target.files[0]).catch(failed('The file could not be loaded'));
    event.target.value = '';
  });
  $('undo-load').addEventListener('click', () => undoLoad().catch(failed('The load could not be undone')));
  $('start-over').addEventListener('click', () => startOver().catch(failed('The files could not be deleted')));
  files.change((store) => store.undo()).then((undo) => showUndo(!!undo), () => {});
};
