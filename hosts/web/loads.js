// Loading a DataBase.dat into the page, undoing the load, and Start over.  A
// file is read in slices, then checked before it replaces anything, by
// glyvanta-db check's own code (glyvanta_check_load, in a worker); a load can
// be cancelled until it is stored.  One that holds no whole
// record, or that would hide the records taught behind it, is refused; one
// with other findings is loaded once the user has seen them.  Each load keeps
// the database it replaces as a backup (store.js's history), for "Undo load".
import { $ } from './dom.js';
import { status, failed } from './status.js';
import { files } from './storage.js';
import { stepBack } from './panel_worker.js';

const plural = (n, one, many) => n + ' ' + (n === 1 ? one : many);

// ---- the check, in a worker ------------------------------------------------------
// The worker starts once the page shows the program's first frame
// (startChecker, from page.js), before the service worker is registered, so
// that it checks with the build the page started with.  Each check hands the
// bytes over and gets them back with the verdict; the checks answer in the
// order asked.
let checker = null;
const asked = [];
const startWorker = () => {
  checker = new Worker('check_worker.js', { type: 'module' });
  checker.onmessage = ({ data }) => {
    const { resolve, reject } = asked.shift();
    if (data.error) reject(new Error(data.error)); else resolve(data);
  };
  checker.onerror = (event) => {
    event.preventDefault();
    stopChecker(new Error('the check could not run: ' + (event.message || 'its worker failed')));
  };
};
// Every check under way fails with `error`; the next starts a new worker.
const stopChecker = (error) => {
  if (checker) checker.terminate();
  checker = null;
  for (const { reject } of asked.splice(0)) reject(error);
};

// The check of `bytes` (handed over, so no longer the caller's): { result,
// bytes }, result being { verdict: 'fine' | 'confirm' | 'refuse', reason,
// records, whole, findings, first }.
const checked = (bytes, signal) => new Promise((resolve, reject) => {
  if (!checker) startWorker();
  asked.push({ resolve, reject });
  if (signal) signal.addEventListener('abort', () => stopChecker(cancelled()), { once: true });
  checker.postMessage(bytes, [bytes.buffer]);
});
export const check = async (bytes) => (await checked(bytes.slice())).result;
// The worker started; settles once it holds glyvanta-db's code (its first
// answer, to an empty file, comes only then).
export const startChecker = () => checked(new Uint8Array(0)).then(() => {}, () => {});

const cancelled = () => new DOMException('cancelled', 'AbortError');

// ---- the progress of a load ---------------------------------------------------------
// The file is read in slices, so that the page stays answering and the bar moves.
const sliceBytes = 4 * 1024 * 1024;
const showProgress = (step, fraction) => {
  $('load-progress').hidden = false;
  $('load-step').textContent = step;
  if (fraction === null) $('load-bar').removeAttribute('value'); else $('load-bar').value = fraction;
};
const readSlices = async (file, signal) => {
  const bytes = new Uint8Array(file.size);
  // One read at least: a folder fails there.
  for (let at = 0; at === 0 || at < file.size; at += sliceBytes) {
    if (signal.aborted) throw cancelled();
    const part = new Uint8Array(await file.slice(at, at + sliceBytes).arrayBuffer());
    bytes.set(part, at);
    showProgress('Reading ' + file.name + '\u2026', file.size ? (at + part.length) / file.size : 1);
  }
  return bytes;
};
let loading = null;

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
  if (loading) loading.abort();
  const control = new AbortController();
  loading = control;
  try {
    await loadWatched(file, folder, control.signal);
  } catch (error) {
    if (error && error.name === 'AbortError') status(file.name + ' was not loaded: the load was cancelled.');
    else throw error;
  } finally {
    if (loading === control) {
      loading = null;
      $('load-progress').hidden = true;
    }
  }
};

const loadWatched = async (file, folder, signal) => {
  let bytes = null;
  try {
    if (folder) throw new DOMException('a folder', 'NotFoundError');
    bytes = await readSlices(file, signal);
  } catch (error) {
    if (folder || isFolder(file, error)) {
      status(file.name + ' was not loaded: that is a folder, not a file.');
      return;
    }
    throw error;
  }
  showProgress('Checking ' + file.name + '\u2026', null);
  const answer = await checked(bytes, signal);
  bytes = answer.bytes;
  const result = answer.result;
  if (result.verdict === 'refuse') {
    status(file.name + ' was not loaded: ' + result.reason + '.');
    return;
  }
  if (result.verdict === 'confirm' && !confirmFindings(file.name, result)) {
    status(file.name + ' was not loaded.');
    return;
  }
  if (signal.aborted) throw cancelled();
  const watch = { signal, progress: (fraction) => showProgress('Storing ' + file.name + '\u2026', fraction) };
  await files.change((store) => store.load(bytes, file.name, watch));
  showUndo(true);
  status('DataBase.dat loaded from ' + file.name + ' (' + plural(result.records, 'record', 'records') + ').');
};

// The database from before the last load, with the records taught since
// that are still in it.
const undoLoad = async () => {
  const undone = await stepBack('undoLoad');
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
  $('load-cancel').addEventListener('click', () => { if (loading) loading.abort(); });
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
