// The Templates panel's worker (a module worker): glyvanta-db's code
// (glyvanta_templates.js) off the page's main thread.  It keeps the database it last read, so that
// after a Teach, a remove or a Restore only what changed is compared again
// (the panel's module does that).  The first read compares every pair: the
// rows are shared out, a block at a time, among helper workers of its own
// (this same script), one for each core, which start with the first
// view, so as to be ready once the file is read, and take the records' bit
// planes rather than the file; the page hears how far it has come.  The
// steps that change the stored database (a remove, Restore, Undo load) are
// taken here too, so that its bytes never cross the page's main thread.
//
// The page asks, and hears back under the same id:
//   {id, kind: 'view', stored | bytes, shown}
//                                      -> {id, kind: 'progress', done, total} …, then {id, kind: 'view', json},
//                                         or {id, kind: 'view', same: true} when the page shows it already,
//                                         or {id, kind: 'view', none: true} when it holds nothing
//     stored: the worker reads DataBase.dat from the browser's store itself
//     (store.js), so that its bytes never cross the page's main thread.
//   {id, kind: 'page', page}           -> {id, kind: 'page', width, height, tiles, strips}
//     strips: the page's picture as bitmaps of whole rows of tiles, top to bottom.
//   {id, kind: 'without', bytes, record} -> {id, kind: 'without', result: 'changed' | 'gone' | 'kept', kept}
//   {id, kind: 'why', screen, stored | bytes} -> {id, kind: 'why', json, bitmap}
// and, on the stored files, while the page holds the lock that every tab shares:
//   {id, kind: 'remove', record}       -> {id, kind: 'remove', done: 'removed' | 'changed' | 'gone', kept}
//     record `record` of the database the page shows, when it is still the one stored;
//   {id, kind: 'restore'}, {id, kind: 'undoLoad'} -> {id, kind, done}: store.js's restore and undoLoad;
//   {id, kind: 'backups'}              -> {id, kind: 'backups', backups}: store.js's list, each with its records.
// A failure answers {id, kind: 'failed', message}.  A helper is asked
//   {kind: 'planes', planes} -> {kind: 'planes'}, then {kind: 'rows', first, last} -> {kind: 'rows', first, rows}.
import createGlyvantaTemplates from './glyvanta_templates.js';
import { database, makeStore, idbTables, openDatabase, tabLock } from './store.js';
import { joined, beginsWith, sameBytes } from './bytes.js';

const ready = createGlyvantaTemplates();

// The rows one helper compares at a time: a few hundredths of a second of
// work at the largest database, so that the helpers end within that of
// each other and the page hears of progress often.
const block = 64;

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
const imageOf = (m, at, width, height) =>
  new ImageData(new Uint8ClampedArray(m.HEAPU8.slice(at, at + width * height * 4).buffer), width, height);
const bitmapOf = (m, at, width, height) => createImageBitmap(imageOf(m, at, width, height));
// The rows of a sheet page's picture in one strip, at least: the page shows
// one strip a frame, so that no frame hands the whole page to the screen at
// once.  Each strip holds whole rows of tiles, so that a tile and its remove
// button stand in one strip.
const stripHeight = 256;
// Where the strips of a page of `tiles` ([record, code, x, y], row by row)
// and `height` rows begin, and where the last ends.
const stripCuts = (tiles, height) => {
  const cuts = [0];
  for (const [, , , top] of tiles) if (top - cuts[cuts.length - 1] >= stripHeight) cuts.push(top);
  return [...cuts, height];
};
// The bytes the module gave last, `at` on (glyvanta_templates_length of them).
const given = (m, at) => m.HEAPU8.slice(at, at + m._glyvanta_templates_length());

// Helpers for a comparison of every pair, one for each core (this worker
// only hands out the rows meanwhile), at most 16 and `most`; none where a
// worker cannot start another.
const makeHelpers = (most = Infinity) => {
  const wanted = Math.min(self.navigator.hardwareConcurrency || 2, 16, most);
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

// Every row compared, by `helpers` (as many as there are blocks), or here
// when there are none; they end with it.
const compareAll = async (m, rows, helpers, progress) => {
  let next = 0;
  let done = 0;
  const started = helpers.slice(0, Math.ceil(rows / block));
  helpers.slice(started.length).forEach((helper) => helper.terminate());
  if (started.length === 0) {
    for (; next < rows; next += block) {
      take(m, next, rowsOf(m, next, Math.min(rows, next + block)));
      progress(Math.min(rows, next + block), rows);
    }
    return;
  }
  try {
    const planes = given(m, m._glyvanta_templates_planes());
    await Promise.all(started.map(async (helper) => {
      const taken = answer(helper);
      helper.postMessage({ kind: 'planes', planes });
      await taken;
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
// read.  The worker changes the files only while the page holds the lock
// that every tab shares, so a lock of its own is lock enough.
let store = null;
let storedParts = null;
let storedBytes = null;
const storeOf = async () => {
  if (!store) store = makeStore(idbTables(await openDatabase(indexedDB), IDBKeyRange), tabLock());
  return store;
};
const storedDatabase = async () => {
  const parts = await (await storeOf()).readParts(database, storedParts);
  if (parts !== storedParts) storedBytes = parts && joined(parts.parts);
  storedParts = parts;
  return parts && { version: parts.version, bytes: storedBytes };
};

// `bytes` without record `record`, as glyvanta-db remove writes it; null when it holds no such record.
const withoutRecord = (m, bytes, record) => withBytes(m, bytes, (at, n) => {
  const address = m._glyvanta_templates_without(at, n, record);
  return address ? given(m, address) : null;
});

// The view of the database read, `bytes`, stored as `version`.
const finishView = (m, bytes, version) => {
  shown = bytes;
  shownVersion = version;
  const json = m.UTF8ToString(m._glyvanta_templates_report());
  pages = JSON.parse(json).pages || [];
  return { json };
};

// How many records a backup holds, by glyvanta-db check's count (null: it
// is of no file); a backup is never overwritten, so its count, once
// counted, stays.
const counted = new Map();
const recordsOf = async (m, files, backup) => {
  const key = backup.number + '@' + backup.time;
  if (!counted.has(key)) {
    const bytes = await files.backup(backup.number);
    counted.set(key, !bytes ? null : !bytes.length ? 0 : withBytes(m, bytes, (at, n) => {
      const json = m._glyvanta_check_load(at, n);
      try {
        return JSON.parse(m.UTF8ToString(json)).records;
      } finally {
        m._free(json);
      }
    }));
  }
  return counted.get(key);
};

const work = {
  // `shown`: whether the page still shows the last view; `stored`: the
  // database is read from the store, else it is `bytes`.
  view: async (m, { id, bytes, stored, shown: showing }) => {
    // The first view of the stored file compares every pair, most likely.
    let helpers = stored && !shown ? makeHelpers() : [];
    try {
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
        if (!helpers.length) helpers = makeHelpers(Math.ceil(rows / block));
        const started = helpers;
        helpers = [];
        await compareAll(m, rows, started, (done, total) => self.postMessage({ id, kind: 'progress', done, total }));
      }
      return finishView(m, bytes, version);
    } finally {
      helpers.forEach((helper) => helper.terminate());
    }
  },
  page: async (m, { page }) => {
    const tiles = JSON.parse(m.UTF8ToString(m._glyvanta_templates_page_tiles(page)));
    const at = m._glyvanta_templates_page(page);
    if (!at) return { width: 0, height: 0, tiles, strips: [] };
    const { width, height } = pages[page];
    const image = imageOf(m, at, width, height);
    const strips = [];
    const cuts = stripCuts(tiles, height);
    for (let k = 0; k + 1 < cuts.length; ++k)
      strips.push(await createImageBitmap(image, 0, cuts[k], width, cuts[k + 1] - cuts[k]));
    return { width, height, tiles, strips };
  },
  // `bytes`, the stored database now, without `record`, when it is still the one the panel shows.
  without: async (m, { bytes, record }) => {
    if (!sameBytes(bytes, shown)) return { result: 'changed', kept: null };
    const kept = withoutRecord(m, bytes, record);
    return { result: kept ? 'kept' : 'gone', kept };
  },
  remove: async (m, { record }) => {
    const file = await storedDatabase();
    if (!file || !shown || file.version !== shownVersion) return { done: 'changed' };
    const kept = withoutRecord(m, shown, record);
    if (!kept) return { done: 'gone' };
    return (await storeOf()).remove(shown, () => kept);
  },
  restore: async () => ({ done: await (await storeOf()).restore() }),
  undoLoad: async () => ({ done: await (await storeOf()).undoLoad() }),
  backups: async (m) => {
    const files = await storeOf();
    const backups = await files.backups();
    for (const backup of backups) backup.records = await recordsOf(m, files, backup);
    return { backups };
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
  planes: async (m, { planes }) => {
    if (!withBytes(m, planes, (at, n) => m._glyvanta_templates_take_planes(at, n))) throw new Error('no planes');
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
      const moved = [...(result.strips || []), result.bitmap, result.rows && result.rows.buffer,
                     result.kept && result.kept.buffer].filter((item) => item);
      self.postMessage({ id: request.id, kind: request.kind, ...result }, moved);
    } catch (error) {
      self.postMessage({ id: request.id, kind: 'failed', message: (error && error.message) || String(error) });
    }
  });
};
