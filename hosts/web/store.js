// The page's stored files, DataBase.dat and UserData.dat, and the history of
// DataBase.dat's loads, removes and restores: the logic alone, over tables
// that the browser's IndexedDB holds (idbTables) or this tab's memory
// (memoryTables), and under a lock that the caller hands in (one that every
// tab of the page shares).  Nothing here touches the page.
//
// A file is its parts, in order: a file written whole is stored in parts of
// at most partBytes; each append is a part of its own, and every partsToJoin
// appends since the file was written whole are joined into one part.  Each
// file records the version of its last whole write (its base): the parts
// before its appends' own stay as they are until it is written whole again,
// so that a reader that kept them (the Templates panel's worker) reads only
// the parts stored since.
//
// The history: every load, remove, restore and undo of a load first keeps
// the database it replaces as a numbered backup, never overwritten.  Taking
// a step back (Restore takes back the newest, Undo load the newest load)
// brings back the file from before the step followed by every record taught
// since the step that is still in the file, whatever was removed or restored
// between; what it replaces is kept as a backup in turn, so that each step
// can be taken back in the order it was done.
import { joined, sameBytes } from './bytes.js';

export const names = ['DataBase.dat', 'UserData.dat'];
export const database = names[0];
export const partsToJoin = 64;
export const partBytes = 60000;
// How many parts a read asks IndexedDB for at once: the browser unpacks each
// answer on the page's main thread, and the whole of a large database in one
// answer would hold the page for tens of milliseconds.
export const partsPerRead = 32;
// The folder that emscripten's IDBFS kept the files in, before the page stored them itself.
const oldFolder = '/glyvanta';
const storeNames = ['files', 'parts', 'page', 'backups', 'taught'];

let versions = 0;
const newVersion = () => Date.now().toString(36) + '-' + Math.random().toString(36).slice(2) + '-' + ++versions;

// ---- the tables: IndexedDB ----------------------------------------------------
// 'files': name → { version, parts, appended, base }; 'parts': [name, k] → bytes;
// 'page': the page's own marks; 'backups': number → a backup;
// 'taught': k → { at, bytes }, the records appended to DataBase.dat while
// there are backups, numbered in order.
// Why the browser broke a request or a transaction off: its error, else
// one in words (an error event of a request reaches its transaction while
// the transaction's own error is still null; an abort may come with none).
const noReason = () =>
  new Error('the browser broke the save off without saying why (the storage may be full, or the page closing)');
const failure = (error) => error || noReason();

const requestResult = (request) => new Promise((resolve, reject) => {
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(failure(request.error));
});

const completion = (transaction) => new Promise((resolve, reject) => {
  transaction.oncomplete = () => resolve();
  transaction.onerror = (event) => reject(failure((event.target && event.target.error) || transaction.error));
  transaction.onabort = () => reject(failure(transaction.error));
});

// The page's database in `indexedDB`, made or brought up to this form.
export const openDatabase = (indexedDB, patience = 10000) => new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error('the browser\u2019s storage did not answer')), patience);
  const done = (then) => (value) => { clearTimeout(timer); then(value); };
  const request = indexedDB.open('glyvanta-files', 2);
  request.onupgradeneeded = () => {
    for (const name of storeNames)
      if (!request.result.objectStoreNames.contains(name)) request.result.createObjectStore(name);
  };
  request.onsuccess = done(() => resolve(request.result));
  request.onerror = done(() => reject(request.error));
  request.onblocked = done(() => reject(new Error('another tab holds the storage in an older form')));
});

// Tables over an open IndexedDB database: run(mode, work) runs work(t) in
// one transaction over every store, which settles once the transaction has.
export const idbTables = (db, IDBKeyRange) => {
  const partRange = (name, from) => IDBKeyRange.bound([name, from], [name, Infinity]);
  const run = (mode, work) => {
    const transaction = db.transaction(storeNames, mode);
    const store = (name) => transaction.objectStore(name);
    const finished = completion(transaction);
    const t = {
      get: (table, key) => requestResult(store(table).get(key)),
      put: (table, key, value) => requestResult(store(table).put(value, key)),
      del: (table, key) => requestResult(store(table).delete(key)),
      all: (table) => requestResult(store(table).getAll()),
      clear: (table) => requestResult(store(table).clear()),
      parts: (name, from, count) => requestResult(store('parts').getAll(partRange(name, from), count)),
      dropParts: (name, from) => requestResult(store('parts').delete(partRange(name, from))),
    };
    const value = (async () => work(t))();
    // A failed work breaks the transaction off, so that none of it is kept.
    value.catch(() => { try { transaction.abort(); } catch { /* already over */ } });
    return Promise.all([value, finished]).then(([result]) => result);
  };
  return { run };
};

// ---- the tables: this tab's memory ------------------------------------------------
// From `seed` (name → bytes) on.
export const memoryTables = (seed = []) => {
  const tables = new Map(storeNames.map((name) => [name, new Map()]));
  const partKey = (name, k) => name + '\u0000' + String(k).padStart(12, '0');
  for (const [name, bytes] of seed) {
    tables.get('parts').set(partKey(name, 0), bytes.slice());
    const version = newVersion();
    tables.get('files').set(name, { version, parts: 1, appended: 0, base: version });
  }
  const partKeys = (name, from) => [...tables.get('parts').keys()].filter((key) => key.startsWith(name + '\u0000') &&
    Number(key.slice(name.length + 1)) >= from).sort();
  const t = {
    get: async (table, key) => tables.get(table).get(table === 'parts' ? partKey(...key) : key),
    put: async (table, key, value) => { tables.get(table).set(table === 'parts' ? partKey(...key) : key, value); },
    del: async (table, key) => { tables.get(table).delete(key); },
    all: async (table) => [...tables.get(table).entries()].sort((a, b) => (a[0] < b[0] ? -1 : 1)).map((e) => e[1]),
    clear: async (table) => { tables.get(table).clear(); },
    parts: async (name, from, count) =>
      partKeys(name, from).slice(0, count).map((key) => tables.get('parts').get(key)),
    dropParts: async (name, from) => { for (const key of partKeys(name, from)) tables.get('parts').delete(key); },
  };
  return { run: async (mode, work) => work(t) };
};

// ---- the files --------------------------------------------------------------------
// The file's parts, partsPerRead at a time (they are numbered from 0 without a gap).
const everyPart = async (t, name) => {
  const parts = [];
  for (;;) {
    const some = await t.parts(name, parts.length, partsPerRead);
    parts.push(...some);
    if (some.length < partsPerRead) return parts;
  }
};

// `room`: bytes more in the buffer of the file's bytes, for it to grow into.
const readFile = async (t, name, knownVersion, room = 0) => {
  const meta = await t.get('files', name);
  if (!meta) return null;
  if (meta.version === knownVersion) return { version: meta.version };
  return { version: meta.version, bytes: joined(await everyPart(t, name), room) };
};

// The file as its parts, reading only those stored since `known` (what this
// gave before) where the file was only appended to since: gives `known`
// itself when the file is unchanged; null when there is no file.
const readParts = async (t, name, known) => {
  const meta = await t.get('files', name);
  if (!meta) return null;
  if (known && meta.version === known.version) return known;
  const fixed = meta.parts - meta.appended;
  const kept = known && meta.base && meta.base === known.base ? Math.min(known.fixed, fixed) : 0;
  const fresh = await t.parts(name, kept);
  return { version: meta.version, base: meta.base, fixed, parts: [...(known ? known.parts.slice(0, kept) : []), ...fresh] };
};

// `watch`, when given: { signal, an AbortSignal that breaks the write off
// (nothing of it is kept), progress(fraction written) }.
const writeFile = async (t, name, bytes, watch) => {
  await t.dropParts(name, 0);
  const version = newVersion();
  if (!bytes) {
    await t.del('files', name);
    return version;
  }
  let count = 0;
  for (let at = 0; at < bytes.length || count === 0; at += partBytes) {
    if (watch && watch.signal && watch.signal.aborted) throw new DOMException('cancelled', 'AbortError');
    await t.put('parts', [name, count++], bytes.slice(at, at + partBytes));
    if (watch && watch.progress) watch.progress(Math.min(at + partBytes, bytes.length) / Math.max(bytes.length, 1));
  }
  await t.put('files', name, { version, parts: count, appended: 0, base: version });
  return version;
};

const appendFile = async (t, name, bytes) => {
  const meta = (await t.get('files', name)) || { parts: 0, appended: 0 };
  let count = meta.parts + 1, appended = meta.appended + 1;
  if (appended >= partsToJoin) {
    // The appends since the file was written whole, this one with them, become one part.
    const first = meta.parts - meta.appended;
    const recent = await t.parts(name, first);
    await t.dropParts(name, first);
    await t.put('parts', [name, first], joined([...recent, bytes]));
    count = first + 1;
    appended = 0;
  } else {
    await t.put('parts', [name, meta.parts], bytes);
  }
  const version = newVersion();
  await t.put('files', name, { version, parts: count, appended, base: meta.base });
  return version;
};

// ---- the history --------------------------------------------------------------------
// The backups, oldest first, as 'page' lists them: { number, kind, name,
// time, seq, length, undone }; their bytes are 'backups' number → bytes.
// seq: how many records had been taught when the backup was made, so that
// the 'taught' entries from seq on are those taught since.
const listed = async (t) => (await t.get('page', 'backups')) || [];
const taughtCount = async (t) => (await t.get('page', 'taught-count')) || 0;

// Keeps `bytes` (null: there was no file) as the next numbered backup.
const keepBackup = async (t, bytes, kind, name) => {
  const list = await listed(t);
  const number = list.reduce((most, b) => Math.max(most, b.number), 0) + 1;
  const backup = { number, kind, name: name || '', time: Date.now(), seq: await taughtCount(t),
                   length: bytes ? bytes.length : -1, undone: false };
  await t.put('backups', number, bytes);
  await t.put('page', 'backups', [...list, backup]);
  return backup;
};
const backupBytes = (t, backup) => t.get('backups', backup.number);

// Whether `part` stands in `bytes` at `at`.
const standsAt = (bytes, part, at) => {
  for (let k = 0; k < part.length; ++k) if (bytes[at + k] !== part[k]) return false;
  return true;
};
// The records taught since `backup` that `now` still holds, in the order
// they were taught: each taught record is matched once, to a place of `now`
// that no record taught before it took.
const stillHeld = (taught, backup, now) => {
  const since = taught.filter((entry) => entry.at >= backup.seq).map((entry) => entry.bytes);
  const taken = new Set();
  const held = [];
  for (const record of since) {
    if (!now || !record.length) continue;
    for (let at = 0; at + record.length <= now.length; ++at) {
      if (taken.has(at) || now[at] !== record[0] || !standsAt(now, record, at)) continue;
      taken.add(at);
      held.push(record);
      break;
    }
  }
  return held;
};

// Takes the step of `backup` back: its file, then what was taught since it
// and is still there.  What it replaces is kept as a backup of `kind`.
const takeBack = async (t, backup, kind) => {
  const now = await readFile(t, database);
  const held = stillHeld(await t.all('taught'), backup, now && now.bytes);
  const before = await backupBytes(t, backup);
  const parts = [...(before ? [before] : []), ...held];
  const kept = await keepBackup(t, now ? now.bytes : null, kind, backup.name);
  await writeFile(t, database, parts.length ? joined(parts) : null);
  return { backup: backup.number, step: backup.kind, kept: kept.number, taught: held.length, name: backup.name };
};

// ---- the store ----------------------------------------------------------------------
// The store over `tables`, with `lock(work)` running work while no other tab
// of the page changes the files.  Every change but append takes the lock
// itself; append runs under the lock that its caller holds for the
// program's whole span from opening the file to closing it.
export const makeStore = (tables, lock) => ({
  // null for a missing file, else { version, bytes }, bytes left out when
  // the file is still knownVersion.
  read: (name, knownVersion, room) => tables.run('readonly', (t) => readFile(t, name, knownVersion, room)),
  // What the file records of itself ({ version, parts, appended, base }), without its bytes; null for none.
  stat: (name) => tables.run('readonly', async (t) => (await t.get('files', name)) || null),
  // { version, base, fixed, parts }: the file as readParts gives it.
  readParts: (name, known) => tables.run('readonly', (t) => readParts(t, name, known)),

  // Resolves to the file's new version.
  append: (name, bytes) => tables.run('readwrite', async (t) => {
    if (name === database && (await listed(t)).length) {
      const count = await taughtCount(t);
      await t.put('taught', count, { at: count, bytes: bytes.slice() });
      await t.put('page', 'taught-count', count + 1);
    }
    return appendFile(t, name, bytes);
  }),

  // Replaces a file whole (null: deletes it), outside the history.
  replace: (name, bytes) => lock(() => tables.run('readwrite', (t) => writeFile(t, name, bytes))),

  // Loads `bytes` as DataBase.dat; the file it replaces becomes a backup.
  // `watch` as writeFile takes it.
  load: (bytes, name, watch) => lock(() => tables.run('readwrite', async (t) => {
    const now = await readFile(t, database);
    const kept = await keepBackup(t, now ? now.bytes : null, 'load', name);
    await writeFile(t, database, bytes, watch);
    return { kept: kept.number };
  })),

  // DataBase.dat as `without(bytes)` gives it, unless it is no longer
  // `expected` ('changed') or `without` finds nothing to take out ('gone').
  remove: (expected, without) => lock(() => tables.run('readwrite', async (t) => {
    const now = await readFile(t, database);
    const bytes = now && now.bytes;
    if (!sameBytes(bytes, expected)) return { done: 'changed' };
    const kept = without(bytes);
    if (!kept) return { done: 'gone' };
    const backup = await keepBackup(t, bytes, 'remove', '');
    await writeFile(t, database, kept);
    return { done: 'removed', kept: backup.number };
  })),

  // Takes back the newest step; null when there is none.
  restore: () => lock(() => tables.run('readwrite', async (t) => {
    const list = await listed(t);
    if (!list.length) return null;
    const newest = list[list.length - 1];
    // A load taken back so is no longer one to undo.
    if (newest.kind === 'load') await t.put('page', 'backups', list.map((b) => (b === newest ? { ...b, undone: true } : b)));
    return takeBack(t, newest, 'restore');
  })),

  // Takes back the newest load not taken back yet; null when there is none.
  undoLoad: () => lock(() => tables.run('readwrite', async (t) => {
    const list = await listed(t);
    const load = newestLoad(list);
    if (!load) return null;
    await t.put('page', 'backups', list.map((b) => (b === load ? { ...b, undone: true } : b)));
    return takeBack(t, load, 'undo load');
  })),

  // The newest load that Undo load would take back: { name } or null.
  pendingLoad: () => tables.run('readonly', async (t) => {
    const load = newestLoad(await listed(t));
    return load && { name: load.name, number: load.number };
  }),

  // The backups, newest first: { number, kind, name, time, length (-1: no file) }.
  backups: () => tables.run('readonly', async (t) => (await listed(t)).slice().reverse()
    .map(({ number, kind, name, time, length }) => ({ number, kind, name, time, length }))),
  // The bytes of backup `number`: null for one of no file.
  backup: (number) => tables.run('readonly', async (t) => (await t.get('backups', number)) || null),

  // Both files, every backup and the history gone.
  startOver: () => lock(() => tables.run('readwrite', async (t) => {
    for (const name of names) await writeFile(t, name, null);
    const count = (await listed(t)).length;
    await t.clear('backups');
    await t.clear('taught');
    await t.del('page', 'backups');
    await t.del('page', 'taught-count');
    return { backups: count };
  })),

  // What the page kept before: emscripten's IDBFS files (`old`: name →
  // bytes, read by oldFiles), a file of the page's first form of the remove's
  // backup (DataBase.dat.bak) and its first form of the undo of a load;
  // taken over once, and only where there is no file yet.
  takeOver: (old) => lock(() => tables.run('readwrite', async (t) => {
    if (await t.get('page', 'taken-over')) return false;
    for (const [name, bytes] of old || []) if (bytes && !(await t.get('files', name))) await writeFile(t, name, bytes);
    await t.put('page', 'taken-over', true);
    return true;
  })).then(() => lock(() => tables.run('readwrite', async (t) => {
    const bak = await readFile(t, database + '.bak');
    if (bak) {
      await keepBackup(t, bak.bytes, 'remove', '');
      await writeFile(t, database + '.bak', null);
    }
    const undo = await t.get('page', 'undo');
    if (undo) {
      // The records after the loaded length are those taught since.
      const now = await readFile(t, database);
      const backup = await keepBackup(t, undo.previous, 'load', undo.name);
      if (now && now.bytes.length > undo.loadedLength) {
        await t.put('taught', backup.seq, { at: backup.seq, bytes: now.bytes.slice(undo.loadedLength) });
        await t.put('page', 'taught-count', backup.seq + 1);
      }
      await t.del('page', 'undo');
    }
  }))),
});

const newestLoad = (list) => list.filter((b) => b.kind === 'load' && !b.undone).pop() || null;

// The files emscripten's IDBFS kept in `indexedDB`, if it has any: [name, bytes].
export const oldFiles = async (indexedDB) => {
  const listed = indexedDB.databases && (await indexedDB.databases()).some((d) => d.name === oldFolder);
  if (!listed) return [];
  const earlier = await requestResult(indexedDB.open(oldFolder));
  try {
    if (!earlier.objectStoreNames.contains('FILE_DATA')) return [];
    const data = earlier.transaction('FILE_DATA').objectStore('FILE_DATA');
    const found = [];
    for (const name of names) {
      const kept = await requestResult(data.get(oldFolder + '/' + name));
      if (kept && kept.contents) found.push([name, new Uint8Array(kept.contents)]);
    }
    return found;
  } finally {
    earlier.close();
  }
};

// A lock of the browser's (navigator.locks) that every tab of the page
// shares; without one, a lock within this tab alone.
export const browserLock = (locks, name = 'glyvanta-files') => {
  if (!locks) return tabLock();
  return (work) => locks.request(name, () => work());
};

// A lock within one tab: each work runs after the one before has ended.
export const tabLock = () => {
  let last = Promise.resolve();
  return (work) => {
    const run = last.then(() => work());
    last = run.catch(() => {});
    return run;
  };
};
