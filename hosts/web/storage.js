// The page's files, DataBase.dat and UserData.dat, as the browser stores them
// (IndexedDB, through store.js): the one truth for every tab of the page.
// The program works on a copy in its working folder, which a file's stored
// bytes replace whenever the program opens it; what an append adds is stored
// as an append, under one lock that every tab of the page shares, so two
// tabs teaching at once keep both records and a tab that only read a file
// never writes it back.
//
// When the browser cannot store them, the files live in the tab's memory: the
// program runs as before, and the page says so until the tab is closed.
import { $ } from './dom.js';
import { stats } from './program.js';
import { status, reason, download } from './status.js';
import { names, makeStore, idbTables, memoryTables, openDatabase, oldFiles, browserLock } from './store.js';

// The program's file system, once its module has made it.
let FS = null;
const folder = '/glyvanta';
const pathOf = (name) => folder + '/' + name;
const exists = (name) => FS.analyzePath(pathOf(name)).exists;
// The lock that every tab of the page shares.
const lock = browserLock(navigator.locks);

// ---- keeping the files, or saying that they are not kept ------------------
let store = null;
let notKept = '';       // why the files are not being kept; empty while they are
let unkept = false;     // whether this tab holds changes that are not kept
// The version of each file that the working folder holds.
const known = new Map();

const showAlert = () => {
  const alert = $('storage-alert');
  if (!alert) return;
  alert.textContent = 'Your files are not being kept: ' + notKept + '. What you teach and store lasts only ' +
                      'while this page is open; use \u201cDownload DataBase.dat\u201d to keep it.';
  alert.hidden = false;
};
// From now on the files live in this tab's memory, as the working folder has them.
const stopKeeping = (error) => {
  if (notKept) return;
  notKept = reason(error);
  console.warn('GLYVANTA: the files are not being kept', error);
  const seed = [];
  if (FS) for (const name of names) if (exists(name)) seed.push([name, FS.readFile(pathOf(name))]);
  store = makeStore(memoryTables(seed), lock);
  known.clear();
  showAlert();
};
window.addEventListener('beforeunload', (event) => {
  if (!unkept) return;
  event.preventDefault();
  event.returnValue = '';
});

// Runs `work(store)` on the stored files, again on the files in memory when
// the storage fails meanwhile; a change there is one that is not kept.
const onFiles = async (work) => {
  try {
    return await work(store);
  } catch (error) {
    if (notKept) throw error;
    stopKeeping(error);
    return work(store);
  } finally {
    if (notKept) unkept = true;
  }
};

// The lock, held until the returned function releases it.
const takeLock = () => new Promise((granted) => {
  lock(() => new Promise((release) => granted(release))).catch(() => granted(() => {}));
});

let ready = null;
const openStore = async () => {
  try {
    if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('this browser has no IndexedDB');
    store = makeStore(idbTables(await openDatabase(indexedDB), IDBKeyRange), lock);
    await store.takeOver(await oldFiles(indexedDB));
    // A storage that cannot be read shows at once, not at the first Teach;
    // what each file records of itself is enough for that, and leaves its
    // bytes, which the program reads at its first opening, in the storage.
    for (const name of names) await store.stat(name);
  } catch (error) {
    store = null;
    stopKeeping(error);
  }
};

// The browser asked to keep the files under storage pressure; the status
// line says quietly whether it agreed.
const askToKeep = async () => {
  if (notKept || !navigator.storage || !navigator.storage.persist) return;
  const kept = (await navigator.storage.persisted()) || (await navigator.storage.persist());
  if (!notKept && !$('status').textContent)
    status(kept ? 'The browser keeps these files.' : 'The browser may clear these files when space runs short.');
};

// ---- the program's side ---------------------------------------------------
const moment = () => ({ at: performance.now(), waited: stats.waitedMs });
const openStreams = () => FS.streams.filter((s) => s && s.path && s.path.startsWith(folder + '/')).length;
// Each file opened to append, with its length then (-1: it did not exist).
const appending = new Map();
let release = null;

// The room a file brought here has to grow into before the program's file
// system copies it into a larger array: some 1,600 records' appends.
const roomToGrow = 1 << 20;
// `bytes` (with room in its buffer behind them) as the working folder's
// file, not copied: the file system takes the array as it is, and then sees
// the room behind it (its file is an array and how much of it the file holds,
// `contents` and `usedBytes`), so that the program's next append does not
// copy the whole file either.  A file system that copied the bytes all the
// same keeps its copy.
const placeHere = (name, bytes) => {
  FS.writeFile(pathOf(name), bytes, { canOwn: true });
  const node = FS.lookupPath(pathOf(name)).node;
  if (node.contents && node.contents.buffer === bytes.buffer && node.usedBytes === bytes.length)
    node.contents = new Uint8Array(bytes.buffer, bytes.byteOffset);
};

// The stored file into the working folder, unless it holds it already.
const bringHere = async (name) => {
  const stored = await onFiles((files) => files.read(name, known.get(name), roomToGrow));
  if (!stored) {
    if (exists(name)) FS.unlink(pathOf(name));
    known.delete(name);
  } else if (stored.bytes) {
    placeHere(name, stored.bytes);
    known.set(name, stored.version);
  }
};

export const files = {};
// What runs each time the program has closed its files and what it
// appended is stored.
const closedListeners = [];
export const onFilesClosed = (listener) => { closedListeners.push(listener); };

// Never fails: the program's open goes ahead on the working folder as it is.
files.opening = async (name, forAppend) => {
  await ready;
  try {
    if (forAppend && !release) release = await takeLock();
    await bringHere(name);
    if (forAppend && !appending.has(name)) appending.set(name, exists(name) ? FS.stat(pathOf(name)).size : -1);
  } catch (error) {
    console.warn('GLYVANTA: ' + name + ' could not be brought from storage', error);
  }
};

// The bytes of the working folder's file from `from` to its end; null when
// nothing was added (from -1: the whole file, which did not exist before).
const appendedBytes = (name, from) => {
  if (!exists(name)) return null;
  const size = FS.stat(pathOf(name)).size;
  if (from >= 0 && size <= from) return null;
  const start = Math.max(from, 0);
  const bytes = new Uint8Array(size - start);
  const stream = FS.open(pathOf(name), 'r');
  try { FS.read(stream, bytes, 0, bytes.length, start); } finally { FS.close(stream); }
  return bytes;
};

// Once the program has no file open: what it appended goes to the stored
// file, and the lock goes.
files.closed = async () => {
  if (openStreams() > 0) return;
  const appended = [...appending];
  appending.clear();
  try {
    for (const entry of appended) {
      const name = entry[0], before = entry[1];
      const added = appendedBytes(name, before);
      if (!added) continue;
      try {
        known.set(name, await store.append(name, added));
      } catch (error) {
        if (notKept) throw error;
        // The files in memory start from the working folder, which holds the append.
        stopKeeping(error);
        unkept = true;
      }
      if (name === names[0]) stats.database.stored = moment();
    }
  } catch (error) {
    console.warn('GLYVANTA: the files could not be kept in memory either', error);
  } finally {
    if (release) release();
    release = null;
  }
  for (const listener of closedListeners) listener();
};

// ---- the page's side ------------------------------------------------------
// Reads the file as it is stored: null when there is none.
files.read = async (name) => {
  await ready;
  const stored = await onFiles((store_) => store_.read(name));
  return stored && stored.bytes;
};
// Whether the files are stored in the browser, where another part of the
// page (the Templates panel's worker) may read them itself through store.js;
// false while they live in this tab's memory.
files.inBrowser = async () => {
  await ready;
  return !notKept;
};
// Runs `work(store)` (store.js's store, whose changes take the lock); the
// program sees what it changed at its next opening of the files.
files.change = async (work) => {
  await ready;
  return onFiles(work);
};
// Runs `work()` under the lock that every tab of the page shares, for a
// change that another part of the page (the Templates panel's worker) makes
// to the stored files itself.
files.locked = async (work) => {
  await ready;
  const release = await takeLock();
  try {
    return await work();
  } finally {
    release();
  }
};
files.names = names;

const downloadFile = async (name) => {
  const bytes = await files.read(name);
  if (!bytes) { status('There is no ' + name + ' yet.'); return; }
  download(new Blob([bytes], { type: 'application/octet-stream' }), name);
};

// The program's working folder, made before the program starts in its file system.
export const prepareFolder = (fs) => {
  FS = fs;
  FS.mkdir(folder);
  FS.chdir(folder);
};

// Opens the stored files and wires the download buttons.
export const startStorage = () => {
  ready = openStore();
  ready.then(askToKeep).catch(() => {});
  $('download-db').addEventListener('click', () => downloadFile(names[0]));
  $('download-user').addEventListener('click', () => downloadFile(names[1]));
};
