// Loading a DataBase.dat into the page, undoing the load, and Start over.  A
// file is checked before it replaces anything, by glyvanta-db check's own code
// compiled into the page (glyvanta_check_load): one that holds no whole
// record, or that would hide the records taught behind it, is refused; one
// with other findings is loaded once the user has seen them.  Each load keeps
// the database it replaces as a backup (store.js's history), for "Undo load".
import { $ } from './dom.js';
import { started } from './program.js';
import { status, failed } from './status.js';
import { files } from './storage.js';

const plural = (n, one, many) => n + ' ' + (n === 1 ? one : many);

// The check of `bytes`: { verdict: 'fine' | 'confirm' | 'refuse', reason, records, findings, first }.
export const check = async (bytes) => {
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

// How many of the file's records are whole templates, and how many not:
// "3 records, 2 of them whole and 1 not".
const wholeness = ({ records, whole }) => {
  const counted = (n, one, many) => n.toLocaleString('en') + ' ' + (n === 1 ? one : many);
  if (whole === records) return counted(records, 'record', 'records') + (records === 1 ? ', whole' : ', all of them whole');
  return counted(records, 'record', 'records') + ', ' + whole.toLocaleString('en') + ' of them whole and ' +
         (records - whole).toLocaleString('en') + ' not';
};

// Whether the user wants a file with findings loaded, having seen first how
// many of its records are whole, then the first few findings.
const confirmFindings = (name, result) => {
  const left = result.findings - result.first.length;
  const more = left > 0 ? '\n\u2026 and ' + left + ' more.' : '';
  return confirm(name + ': ' + wholeness(result) + '.\n\nIt differs from what teaching writes: ' +
                 plural(result.findings, 'finding', 'findings') + '.\n\n' + result.first.join('\n') + more +
                 '\n\nLoad it all the same?');
};

// Whether reading `error` says that the file chosen is a folder: the browser
// offers a folder as a file of no type that cannot be read.
const isFolder = (file, error) => file.type === '' && !!error && error.name === 'NotFoundError';

const load = async (file, folder = false) => {
  if (!file) return;
  let bytes = null;
  try {
    if (folder) throw new DOMException('a folder', 'NotFoundError');
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    if (!folder && !isFolder(file, error)) throw error;
    status(file.name + ' was not loaded: that is a folder, not a file.');
    return;
  }
  const result = await check(bytes);
  if (result.verdict === 'refuse') {
    status(file.name + ' was not loaded: ' + result.reason + '.');
    return;
  }
  if (result.verdict === 'confirm' && !confirmFindings(file.name, result)) {
    status(file.name + ' was not loaded.');
    return;
  }
  await files.change((store) => store.load(bytes, file.name));
  showUndo(true);
  status('DataBase.dat loaded from ' + file.name + ' (' + plural(result.records, 'record', 'records') + ').');
};

// The database from before the last load, with the records taught since
// that are still in it.
const undoLoad = async () => {
  const undone = await files.change((store) => store.undoLoad());
  await showPendingLoad();
  if (!undone) { status('There is no load to undo.'); return; }
  const since = undone.taught ? ', with ' + plural(undone.taught, 'record', 'records') + ' taught since' : '';
  status('The load of ' + undone.name + ' is undone: DataBase.dat is as it was before' + since + '.');
};

const startOver = async () => {
  if (!confirm('Delete DataBase.dat, UserData.dat and every backup of DataBase.dat?')) return;
  const { backups } = await files.change((store) => store.startOver());
  showUndo(false);
  status('Both files deleted.' + (backups ? ' ' + plural(backups, 'backup', 'backups') + ' of DataBase.dat ' +
                                           (backups === 1 ? 'is' : 'are') + ' deleted too.' : ''));
};

const showPendingLoad = async () => showUndo(!!(await files.change((store) => store.pendingLoad())));

// A file dropped onto the page loads as one chosen with "Load DataBase.dat…".
const onDrop = (event) => {
  const item = event.dataTransfer && event.dataTransfer.items && event.dataTransfer.items[0];
  const file = event.dataTransfer && event.dataTransfer.files[0];
  if (!file) return;
  event.preventDefault();
  const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
  load(file, !!entry && entry.isDirectory).catch(failed('The file could not be loaded'));
};
const onDragOver = (event) => {
  if (!event.dataTransfer || ![...event.dataTransfer.types].includes('Files')) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
};

export const wireLoads = () => {
  $('load-db').addEventListener('click', () => $('load-file').click());
  $('load-file').addEventListener('change', (event) => {
    load(event.target.files[0]).catch(failed('The file could not be loaded'));
    event.target.value = '';
  });
  $('undo-load').addEventListener('click', () => undoLoad().catch(failed('The load could not be undone')));
  $('start-over').addEventListener('click', () => startOver().catch(failed('The files could not be deleted')));
  document.addEventListener('dragover', onDragOver);
  document.addEventListener('drop', onDrop);
  showPendingLoad().catch(() => {});
};
