// The page's files as the browser stores them (IndexedDB): how they are laid
// out, and the store that reads and writes them.  The page's storage
// (storage.js) keeps them with it; the Templates panel's worker reads
// DataBase.dat from it, off the page's main thread.
import { joined } from './bytes.js';

export const folder = '/glyvanta';
export const names = ['DataBase.dat', 'UserData.dat'];
export const pathOf = (name) => folder + '/' + name;
// Every so many appends of a file are joined into one stored part; a file
// written whole is stored in parts of at most partBytes.
const partsToJoin = 64;
const partBytes = 60000;
// How long the browser may take to open its storage before the page runs without it.
const openPatience = 10000;

let versions = 0;
export const newVersion = () => Date.now().toString(36) + '-' + Math.random().toString(36).slice(2) + '-' + ++versions;

// ---- the stores -----------------------------------------------------------
// Both stores (this one, and the tab's memory in storage.js) answer
// read(name, knownVersion): null for a missing file, else
// { version, bytes }, bytes left out when the file is still knownVersion;
// has(name), whether it is stored;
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

// 'files': name → { version, parts, appended, base }; 'parts': [name, k] → bytes; 'page': the undo of a load.
export const openDatabase = () => new Promise((resolve, reject) => {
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

export const storedFiles = (db) => {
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
    // The file as its parts, reading only those stored since `known` (what
    // this gave before) where the file was only appended to since: the
    // parts before the appends' own are written once, when the file is
    // written whole (its `base` version), and stay until it is written whole
    // again.  Gives `known` itself when the file is unchanged; null when
    // there is no file.
    async readParts(name, known) {
      const transaction = db.transaction(['files', 'parts'], 'readonly');
      const meta = await requestResult(transaction.objectStore('files').get(name));
      if (!meta) return null;
      if (known && meta.version === known.version) return known;
      const fixed = meta.parts - meta.appended;
      const kept = known && meta.base && meta.base === known.base ? Math.min(known.fixed, fixed) : 0;
      const fresh = await requestResult(transaction.objectStore('parts').getAll(
        IDBKeyRange.bound([name, kept], [name, Infinity])));
      return { version: meta.version, base: meta.base, fixed, parts: [...known ? known.parts.slice(0, kept) : [], ...fresh] };
    },
    async has(name) {
      return !!(await requestResult(db.transaction('files', 'readonly').objectStore('files').get(name)));
    },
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
      files.put({ version, parts: count, appended, base: meta.base }, name);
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
        files.put({ version, parts: count, appended: 0, base: version }, name);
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

