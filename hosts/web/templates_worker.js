// The Templates panel's worker (a module worker): glyvanta-db's code
// (glyvanta_templates.js) off the page's main thread.  It keeps the database it last read, so that
// after a Teach, a remove or a Restore only what changed is compared again
// (the panel's module does that).  The first read compares every pair: the
// rows are shared out, a block at a time, among helper workers of its own
// (this same script), one for each further core, and the page hears how far
// it has come.
//
// The page asks, and hears back under the same id:
//   {id, kind: 'view', stored | bytes, shown}
//                                      -> {id, kind: 'progress', done, total} …, then {id, kind: 'view', json},
//                                         or {id, kind: 'view', same: true} when the page shows it already,
//                                         or {id, kind: 'view', none: true} when it holds nothing
//     stored: the worker reads DataBase.dat from the browser's store itself
//     (store.js), so that its bytes never cross the page's main thread.
//   {id, kind: 'page', page}           -> {id, kind: 'page', width, height, tiles, bitmap}
//   {id, kind: 'without', bytes, record} -> {id, kind: 'without', result: 'changed' | 'gone' | 'kept', kept}
//   {id, kind: 'why', screen, stored | bytes} -> {id, kind: 'why', json, bitmap}
// A failure answers {id, kind: 'failed', message}.  A helper is asked
//   {kind: 'read', bytes} -> {kind: 'read'}, then {kind: 'rows', first, last} -> {kind: 'rows', first, rows}.
import createGlyvantaTemplates from './glyvanta_templates.js';
import { database, makeStore, idbTables, openDatabase, tabLock } from './store.js';
import { joined } from './bytes.js';

const ready = createGlyvantaTemplates();

// The rows one helper compares at a time: less than a tenth of a second of
// work at the largest database, so that the helpers end together and the
// page hears of progress often.
const block = 256;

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
// The database read, only its tail when it is the last one read with records appended.
const read = (m, bytes, last) => {
  if (last && bytes.length > last.length && beginsWith(bytes, last)) {
    const rows = withBytes(m, bytes.subarray(last.length), (at, n) => m._glyvanta_templates_read_appended(at, n));
    if (rows >= 0) return rows;
  }
  return withBytes(m, bytes, (at, n) => m._glyvanta_templates_read(at, n));
};
// Seven 32-bit numbers for each row compared (the module's RowResult).
const rowWords = 7;
const rowsOf = (m, first, last) => {
  const at = m._glyvanta_templates_rows(first, last) / 4;
  return m.HEAP32.slice(at, at + rowWords * Math.max(0, last - first));
};
const take = (m, first, rows) => withBytes(m, new Uint8Array(rows.buffer, rows.byteOffset, rows.byteLength),
                                           (at) => m._glyvanta_templates_take(first, at, rows.length / rowWords));
const bitmapOf = (m, at, width, height) =>
  createImageBitmap(new ImageData(new Uint8ClampedArray(m.HEAPU8.slice(at, at + width * height * 4).buffer),
                                  width, height));
// Whether `longer` begins with `shorter`: four bytes at a time where both allow it.
const beginsWith = (longer, shorter) => {
  if (!longer || !shorter || longer.length < shorter.length) return false;
  const aligned = longer.byteOffset % 4 === 0 && shorter.byteOffset % 4 === 0;
  const words = aligned ? Math.floor(shorter.length / 4) : 0;
  const a = new Uint32Array(longer.buffer, longer.byteOffset, words);
  const b = new Uint32Array(shorter.buffer, shorter.byteOffset, words);
  for (let k = 0; k < words; ++k) if (a[k] !== b[k]) return false;
  for (let k = 4 * words; k < shorter.length; ++k) if (longer[k] !== shorter[k]) return false;
  return true;
};
const sameBytes = (a, b) => !!a && !!b && a.length === b.length && beginsWith(a, b);

// Helpers for the first comparison; none where a worker cannot start another.
const helpers = (rows) => {
  const wanted = Math.min(Math.max(1, (self.navigator.hardwareConcurrency || 2) - 1), Math.ceil(rows / block), 15);
  const made = [];
  try {
    for (let k = 0; k < wanted; ++k) made.push(new Worker(new URL(import.meta.url), { type: 'module' }));
  } catch {
    made.forEach((helper) => helper.terminate());
    return [];
  }
  return made;
};
const answer = (helper) => new Promise((resolve, reject) => {
  helper.onmessage = (event) => resolve(event.data);
  helper.onerror = (event) => reject(new Error(event.message || 'a helper failed'));
});

// Every row compared, by the helpers, or here when there are none.
const compareAll = async (m, bytes, rows, progress) => {
  let next = 0;
  let done = 0;
  const started = helpers(rows);
  if (started.length === 0) {
    for (; next < rows; next += block) {
      take(m, next, rowsOf(m, next, Math.min(rows, next + block)));
      progress(Math.min(rows, next + block), rows);
    }
    return;
  }
  try {
    await Promise.all(started.map(async (helper) => {
      const readDone = answer(helper);
      helper.postMessage({ kind: 'read', bytes });
      await readDone;
      while (next < rows) {
        const first = next;
        next += block;
        const found = answer(helper);
        helper.postMessage({ kind: 'rows', first, last: Math.min(rows, first + block) });
        const result = await found;
        take(m, result.first, result.rows);
        done += result.rows.length / rowWords;
        progress(done, rows);
      }
    }));
  } finally {
    started.forEach((helper) => helper.terminate());
  }
};

let shown = null;        // the bytes of the last view
let shownVersion = null; // their version as stored, when read from the store
let pages = [];          // and the size of each of its pages

// The browser's store of the page's files (store.js), opened once, and
// DataBase.dat as last read from it: after an append only the new parts are
// read.  The worker only reads, so a lock of its own is lock enough.
let store = null;
let storedParts = null;
let storedBytes = null;
const storedDatabase = async () => {
  if (!store) store = makeStore(idbTables(await openDatabase(indexedDB), IDBKeyRange), tabLock());
  const parts = await store.readParts(database, storedParts);
  if (parts !== storedParts) storedBytes = parts && joined(parts.parts);
  storedParts = parts;
  return parts && { version: parts.version, bytes: storedBytes };
};

const work = {
  // `shown`: whether the page still shows the last view; `stored`: the
  // database is read from the store, else it is `bytes`.
  view: async (m, { id, bytes, stored, shown: showing }) => {
    let version = null;
    if (stored) {
      const file = await storedDatabase();
      version = file && file.version;
      if (showing && file && version === shownVersion) return { same: true };
      bytes = file && file.bytes;
    } else if (showing && sameBytes(bytes, shown)) {
      return { same: true };
    }
    if (!bytes || bytes.length === 0) return { none: true };
    const rows = read(m, bytes, shown);
    if (rows > 0) {
      self.postMessage({ id, kind: 'progress', done: 0, total: rows });
      await compareAll(m, bytes, rows, (done, total) => self.postMessage({ id, kind: 'progress', done, total }));
    }
    shown = bytes;
    shownVersion = version;
    const json = m.UTF8ToString(m._glyvanta_templates_report());
    pages = JSON.parse(json).pages || [];
    return { json };
  },
  page: async (m, { page }) => {
    const tiles = JSON.parse(m.UTF8ToString(m._glyvanta_templates_page_tiles(page)));
    const at = m._glyvanta_templates_page(page);
    if (!at) return { width: 0, height: 0, tiles, bitmap: null };
    const { width, height } = pages[page];
    return { width, height, tiles, bitmap: await bitmapOf(m, at, width, height) };
  },
  // `bytes`, the stored database now, without `record`, when it is still the one the panel shows.
  without: async (m, { bytes, record }) => {
    if (!sameBytes(bytes, shown)) return { result: 'changed', kept: null };
    const kept = withBytes(m, bytes, (at, n) => {
      const address = m._glyvanta_templates_without(at, n, record);
      return address ? m.HEAPU8.slice(address, address + m._glyvanta_templates_length()) : null;
    });
    return { result: kept ? 'kept' : 'gone', kept };
  },
  why: async (m, { screen, bytes, stored }) => {
    if (stored) bytes = ((await storedDatabase()) || {}).bytes || new Uint8Array(0);
    const json = withBytes(m, bytes, (at, n) => withBytes(m, screen, (shot) =>
      m.UTF8ToString(m._glyvanta_templates_why(shot, at, n))));
    const picture = JSON.parse(json);
    const at = m._glyvanta_templates_why_pixels();
    return { json, bitmap: at ? await bitmapOf(m, at, picture.width, picture.height) : null };
  },
  // A helper's part.
  read: async (m, { bytes }) => {
    read(m, bytes, null);
    return {};
  },
  rows: async (m, { first, last }) => ({ first, rows: rowsOf(m, first, last) }),
};

// One request at a time, in the order asked.
let queue = Promise.resolve();
self.onmessage = (event) => {
  const request = event.data;
  queue = queue.then(async () => {
    try {
      const m = await ready;
      const result = await work[request.kind](m, request);
      const moved = [result.bitmap, result.rows && result.rows.buffer, result.kept && result.kept.buffer]
        .filter((item) => item);
      self.postMessage({ id: request.id, kind: request.kind, ...result }, moved);
    } catch (error) {
      self.postMessage({ id: request.id, kind: 'failed', message: (error && error.message) || String(error) });
    }
  });
};
