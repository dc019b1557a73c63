// The page's files, DataBase.dat and UserData.dat, as the browser stores them
// (IndexedDB): the one truth for every tab of the page.  The program works on
// a copy in its working folder, which a file's stored bytes replace whenever
// the program opens it; what an append adds is stored as an append, under one
// lock that every tab of the page shares, so two tabs teaching at once keep
// both records and a tab that only read a file never writes it back.
//
// When the browser cannot store them, the files live in the tab's memory: the
// program runs as before, and the page says so until the tab is closed.
import { $ } from './dom.js';
import { joined } from './bytes.js';
import { stats } from './program.js';
import { status, reason, download } from './status.js';

// The program's file system, once its module has made it.
let FS = null;
const folder = '/glyvanta';
const names = ['DataBase.dat', 'UserData.dat'];
const pathOf = (name) => folder + '/' + name;
const exists = (name) => FS.analyzePath(pathOf(name)).exists;
const lockName = 'glyvanta-files';
// Every so many appends of a file are joined into one stored part; a file
// written whole is stored in parts of at most partBytes.
const partsToJoin = 64;
const partBytes = 60000;
// How long the browser may take to open its storage before the page runs without it.
const openPatience = 10000;

let versions = 0;
const newVersion = () => Date.now().toString(36) + '-' + Math.random().toString(36).slice(2) + '-' + ++versions;

// ---- the stores -----------------------------------------------------------
// Both answer read(name, knownVersion): null for a missing file, else
// { version, bytes }, bytes left out when the file is still knownVersion;
// append(name, bytes) and replace(name, bytes or null for none), which
// resolve to the file's new version; and the undo of the last load.

const requestResult = (request) => new Promise((resolve, reject) => {
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});
const completion = (transaction) => new Promise((resolve, reject) => {
  transaction.oncomplete = () => resolve();
  transaction.onerror = () => reject(transaction.error);
  transaction.onabort = () => reject(transaction.error || new Error('the browser broke the save off'));
});

// 'files': name → { version, parts }; 'parts': [name, k] → bytes; 'page': the undo of a load.
const openDatabase = () => new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error('the browser\u2019s storage did not answer')), openPatience);
  const done = (then) => (value) => { clearTimeout(timer); then(value); };
  const request = indexedDB.open('glyvanta-files', 1);
  request.onupgradeneeded = () => {
    for (const store of ['files', 'parts', 'page']) request.result.createObjectStore(store);
  };
  request.onsuccess = done(() => resolve(request.result));
  request.onerror = done(() => reject(request.error));
  request.onblocked = done(() => reject(new Error('another tab holds the storage in an older form')));
});

const storedFiles = (db) => {
  const range = (name) => IDBKeyRange.bound([name, 0], [name, Infinity]);
  const changing = (then) => {
    const transaction = db.transaction(['files', 'parts', 'page'], 'readwrite');
    const stores = { files: transaction.objectStore('files'), parts: transaction.objectStore('parts'),
                     page: transaction.objectStore('page') };
    const finished = completion(transaction);
    const value = then(stores);
    return Promise.all([value, finished]).then(([result]) => result);
  };
  return {
    async read(name, knownVersion) {
      const transaction = db.transaction(['files', 'parts'], 'readonly');
      const meta = await requestResult(transaction.objectStore('files').get(name));
      if (!meta) return null;
      if (meta.version === knownVersion) return { version: meta.version };
      const parts = await requestResult(transaction.objectStore('parts').getAll(range(name)));
      return { version: meta.version, bytes: joined(parts) };
    },
    // The appends since the file was last written whole are parts of their
    // own; every partsToJoin of them are joined into one.
    append: (name, bytes) => changing(async ({ files, parts }) => {
      const meta = (await requestResult(files.get(name))) || { parts: 0, appended: 0 };
      let count = meta.parts + 1, appended = meta.appended + 1;
      if (meta.appended + 1 >= partsToJoin) {
        const first = meta.parts - meta.appended;
        const tail = IDBKeyRange.bound([name, first], [name, Infinity]);
        const recent = await requestResult(parts.getAll(tail));
        parts.delete(tail);
        parts.put(joined([...recent, bytes]), [name, first]);
        count = first + 1;
        appended = 0;
      } else {
        parts.put(bytes, [name, meta.parts]);
      }
      const version = newVersion();
      files.put({ version, parts: count, appended }, name);
      return version;
    }),
    // A file written whole, in parts small enough for the browser to keep
    // beside its index rather than as files of their own.
    replace: (name, bytes) => changing(async ({ files, parts }) => {
      parts.delete(range(name));
      const version = newVersion();
      if (bytes) {
        let count = 0;
        for (let at = 0; at < bytes.length || count === 0; at += partBytes)
          parts.put(bytes.slice(at, at + partBytes), [name, count++]);
        files.put({ version, parts: count, appended: 0 }, name);
      } else {
        files.delete(name);
      }
      return version;
    }),
    async undo() {
      return (await requestResult(db.transaction('page').objectStore('page').get('undo'))) || null;
    },
    setUndo: (undo) => changing(async ({ page: marks }) => {
      if (undo) marks.put(undo, 'undo'); else marks.delete('undo');
    }),
    // Files the page kept before it stored them itself (emscripten's IDBFS,
    // '/glyvanta'), taken over once, and only where there is no file yet.
    async takeOver() {
      if (await requestResult(db.transaction('page').objectStore('page').get('taken-over'))) return;
      const old = indexedDB.databases && (await indexedDB.databases()).some((d) => d.name === folder);
      if (old) {
        const earlier = await new Promise((resolve, reject) => {
          const request = indexedDB.open(folder);
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
        const entries = [];
        try {
          if (earlier.objectStoreNames.contains('FILE_DATA')) {
            const data = earlier.transaction('FILE_DATA').objectStore('FILE_DATA');
            for (const name of names) entries.push([name, await requestResult(data.get(pathOf(name)))]);
          }
        } finally {
          earlier.close();
        }
        for (const entry of entries) {
          const name = entry[0], kept = entry[1];
          if (kept && kept.contents && !(await this.read(name)))
            await this.replace(name, new Uint8Array(kept.contents));
        }
      }
      await changing(async ({ page: marks }) => { marks.put(true, 'taken-over'); });
    },
  };
};

// The files in this tab's memory, from `seed` (name → bytes) on.
const filesInMemory = (seed) => {
  const files = new Map();
  for (const entry of seed) files.set(entry[0], { version: newVersion(), bytes: entry[1] });
  let undo = null;
  const changed = (name, bytes) => {
    unkept = true;
    const version = newVersion();
    if (bytes) files.set(name, { version, bytes }); else files.delete(name);
    return version;
  };
  return {
    async read(name, knownVersion) {
      const file = files.get(name);
      if (!file) return null;
      return file.version === knownVersion ? { version: file.version } : { version: file.version, bytes: file.bytes };
    },
    async append(name, bytes) {
      const file = files.get(name);
      return changed(name, file ? joined([file.bytes, bytes]) : bytes.slice());
    },
    async replace(name, bytes) { return changed(name, bytes && bytes.slice()); },
    async undo() { return undo; },
    async setUndo(value) { undo = value; },
  };
};

// ---- keeping the files, or saying that they are not kept ------------------
let store = null;
let notKept = '';       // why the files are not being kept; empty while they are
let unkept = false;     // whether this tab holds changes that are not kept
// The version of each file that the working folder holds.
const known = new Map();

// The page's own reading and writing of the working folder, which the
// benchmarks' moments leave out.
let ownWork = false;
const quietly = (work) => {
  ownWork = true;
  try { return work(); } finally { ownWork = false; }
};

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
  if (FS) for (const name of names) if (exists(name)) seed.push([name, quietly(() => FS.readFile(pathOf(name)))]);
  store = filesInMemory(seed);
  known.clear();
  showAlert();
};
window.addEventListener('beforeunload', (event) => {
  if (!unkept) return;
  event.preventDefault();
  event.returnValue = '';
});

// Runs `work(store)` on the stored files, again on the files in memory when
// the storage fails meanwhile.
const onFiles = async (work) => {
  try {
    return await work(store);
  } catch (error) {
    if (notKept) throw error;
    stopKeeping(error);
    return work(store);
  }
};

// Runs `work` while this tab alone may change the files.
const takeLock = () => new Promise((granted) => {
  if (!navigator.locks) { granted(() => {}); return; }
  navigator.locks.request(lockName, () => new Promise((release) => granted(release))).catch(() => granted(() => {}));
});
const withLock = async (work) => {
  const release = await takeLock();
  try { return await work(); } finally { release(); }
};

let ready = null;
const openStore = async () => {
  try {
    if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('this browser has no IndexedDB');
    store = storedFiles(await openDatabase());
    await withLock(() => store.takeOver());
    // A storage that cannot be read shows at once, not at the first Teach.
    for (const name of names) await store.read(name);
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

// The stored file into the working folder, unless it holds it already.
const bringHere = async (name) => {
  const stored = await onFiles((files) => files.read(name, known.get(name)));
  if (!stored) {
    if (exists(name)) FS.unlink(pathOf(name));
    known.delete(name);
  } else if (stored.bytes) {
    quietly(() => FS.writeFile(pathOf(name), stored.bytes));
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
const appendedBytes = (name, from) => quietly(() => {
  if (!exists(name)) return null;
  const size = FS.stat(pathOf(name)).size;
  if (from >= 0 && size <= from) return null;
  const start = Math.max(from, 0);
  const bytes = new Uint8Array(size - start);
  const stream = FS.open(pathOf(name), 'r');
  try { FS.read(stream, bytes, 0, bytes.length, start); } finally { FS.close(stream); }
  return bytes;
});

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
// Runs `work(store)` under the lock; the program sees what it changed at its
// next opening of the files.
files.change = async (work) => {
  await ready;
  return withLock(() => onFiles(work));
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
  // The moments the benchmarks and tests read: when the program last opened
  // and closed DataBase.dat (and how often it closed it), when it wrote it,
  // and when the write was stored.
  const open = FS.open;
  FS.open = (...args) => {
    const stream = open(...args);
    if (!ownWork && stream.path === pathOf(names[0])) stats.database.opened = moment();
    return stream;
  };
  const write = FS.write;
  FS.write = (stream, ...args) => {
    const result = write(stream, ...args);
    if (!ownWork && stream.path === pathOf(names[0])) stats.database.written = moment();
    return result;
  };
  const close = FS.close;
  FS.close = (stream) => {
    if (!ownWork && stream.path === pathOf(names[0])) {
      stats.database.closed = moment();
      stats.database.closes = (stats.database.closes || 0) + 1;
    }
    return close(stream);
  };
};

// Opens the stored files and wires the download buttons.
export const startStorage = () => {
  ready = openStore();
  ready.then(askToKeep).catch(() => {});
  $('download-db').addEventListener('click', () => downloadFile(names[0]));
  $('download-user').addEventListener('click', () => downloadFile(names[1]));
};
