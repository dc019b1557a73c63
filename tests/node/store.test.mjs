// The page's stored files and their history (hosts/web/store.js) over an
// IndexedDB made for tests (fake-indexeddb): appends, parts, restarts,
// failures at every step, two tabs on one store, the take-over of older
// forms, and loads, removes and restores taken back in any order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory, IDBKeyRange, IDBObjectStore } from 'fake-indexeddb';
import { makeStore, idbTables, memoryTables, openDatabase, tabLock, oldFiles, database, partBytes, partsToJoin,
  partsPerRead } from '../../hosts/web/store.js';
import { joined } from '../../hosts/web/bytes.js';

// One template record as teaching writes it: 629 bytes, the character, '=', ..., CR LF.
const record = (character, fill = 0x30) => {
  const bytes = new Uint8Array(629).fill(fill);
  bytes[0] = character.charCodeAt(0);
  bytes[1] = 0x3d;
  bytes[627] = 13;
  bytes[628] = 10;
  return bytes;
};
const records = (characters) => {
  const bytes = new Uint8Array(629 * characters.length);
  [...characters].forEach((c, k) => bytes.set(record(c), 629 * k));
  return bytes;
};
// The characters of a file of records, in order ('' for none).
const characters = (bytes) => {
  if (!bytes) return '';
  assert.equal(bytes.length % 629, 0, 'the file holds no whole number of records');
  let text = '';
  for (let at = 0; at < bytes.length; at += 629) text += String.fromCharCode(bytes[at]);
  return text;
};
// The bytes without record `k` (from 1), as the panel's remove writes them.
const without = (k) => (bytes) => (629 * k > bytes.length ? null
  : new Uint8Array([...bytes.subarray(0, 629 * (k - 1)), ...bytes.subarray(629 * k)]));

// A tab of the page: a store on `factory`'s database, under `lock`.
const openTab = async (factory, lock) => makeStore(idbTables(await openDatabase(factory), IDBKeyRange), lock);
const fresh = async () => {
  const factory = new IDBFactory();
  const lock = tabLock();
  return { factory, lock, store: await openTab(factory, lock) };
};
// The program's span from opening a file to closing it: under the lock, as the page holds it.
const teach = (store, lock, character) => lock(() => store.append(database, record(character)));
const file = async (store, name = database) => {
  const stored = await store.read(name);
  return stored && stored.bytes;
};

test('appends, on a file written whole or on none, read back byte for byte, and again after a restart', async () => {
  for (const whole of [0, 1, partBytes, 2 * partBytes + 7]) {
    for (const appends of [1, 2, partsToJoin - 1, partsToJoin, partsToJoin + 1, partsToJoin + 2, 2 * partsToJoin + 1]) {
      const { factory, lock, store } = await fresh();
      const expected = [];
      if (whole) {
        const first = Uint8Array.from({ length: whole }, (_, k) => k % 251);
        await store.replace(database, first);
        expected.push(...first);
      }
      for (let k = 0; k < appends; ++k) {
        const bytes = Uint8Array.of(k % 256, 7);
        await lock(() => store.append(database, bytes));
        expected.push(...bytes);
      }
      const what = `${whole} bytes written whole, then ${appends} appends`;
      assert.deepEqual(await file(store), Uint8Array.from(expected), what);
      assert.deepEqual(await file(await openTab(factory, lock)), Uint8Array.from(expected), what + ', restarted');
    }
  }
});

test('a file written whole reads back at every size around a part, and an empty file is a file', async () => {
  const { store } = await fresh();
  for (const size of [0, 1, partBytes - 1, partBytes, partBytes + 1, 3 * partBytes + 5]) {
    const bytes = Uint8Array.from({ length: size }, (_, k) => (k * 7) % 256);
    await store.replace(database, bytes);
    const stored = await store.read(database);
    assert.deepEqual(stored.bytes, bytes, `${size} bytes`);
    assert.deepEqual(await store.read(database, stored.version), { version: stored.version }, 'a known version');
  }
  await store.replace(database, null);
  assert.equal(await store.read(database), null);
});

test('a file of many parts reads back whole, a few parts a request, with the room asked for behind it', async () => {
  for (const [kind, makeTables] of [['IndexedDB', async () => idbTables(await openDatabase(new IDBFactory()), IDBKeyRange)],
                                    ['memory', async () => memoryTables()]]) {
    for (const wholeParts of [1, partsPerRead - 1, partsPerRead, 2 * partsPerRead + 3]) {
      for (const room of [0, 1, 5000]) {
        const tables = await makeTables();
        // How many parts each request for DataBase.dat's parts gave.
        const given = [];
        const watched = { run: (mode, work) => tables.run(mode, (t) => work({ ...t, parts: async (...asked) => {
          const parts = await t.parts(...asked);
          if (asked[0] === database) given.push(parts.length);
          return parts;
        } })) };
        const lock = tabLock();
        const store = makeStore(watched, lock);
        const whole = Uint8Array.from({ length: wholeParts * partBytes - 3 }, (_, k) => (k * 13) % 256);
        await store.replace(database, whole);
        await teach(store, lock, 'A');
        given.length = 0;
        const stored = await store.read(database, undefined, room);
        const what = `${kind}: ${wholeParts} parts written whole and an append, ${room} bytes of room`;
        assert.deepEqual(stored.bytes, joined([whole, record('A')]), what);
        assert.equal(stored.bytes.buffer.byteLength - stored.bytes.byteOffset - stored.bytes.length, room, what);
        assert.equal(given.reduce((sum, n) => sum + n, 0), wholeParts + 1, what + ': parts given ' + given);
        assert.ok(given.every((n) => n <= partsPerRead), what + ': parts given ' + given);
      }
    }
  }
});

test('two tabs teaching at once on one store keep every record once, in the lock\'s order', async () => {
  const factory = new IDBFactory();
  const lock = tabLock();
  const [first, second] = [await openTab(factory, lock), await openTab(factory, lock)];
  const taught = [];
  const rounds = [];
  for (let k = 0; k < 40; ++k) {
    const character = String.fromCharCode(0x41 + (k % 26));
    const tab = k % 2 ? second : first;
    rounds.push(lock(async () => { taught.push(character); await tab.append(database, record(character)); }));
  }
  // Meanwhile the other tab removes and restores: no record is lost.
  const now = await file(first);
  rounds.push(second.remove(now, without(1)).then(() => second.restore()));
  await Promise.all(rounds);
  const held = characters(await file(first));
  assert.equal(held.length, 40, held);
  assert.deepEqual([...held].sort(), [...taught].sort());
  assert.equal(characters(await file(second)), held, 'the tabs read different files');
});

// Each case: what is done, then the file and what the last step says.
const steps = {
  teach: (s, lock, c) => teach(s, lock, c),
  load: (s, lock, c) => s.load(records(c), 'file ' + c),
  remove: async (s, lock, k) => s.remove(await file(s), without(Number(k))),
  restore: (s) => s.restore(),
  undo: (s) => s.undoLoad(),
  startOver: (s) => s.startOver(),
};
const histories = [
  // The load's undo keeps what was taught since, whatever was removed between.
  ['P load:XY 1 remove:3 2 undo', 'P2'],
  ['P load:XY 1 2 remove:3 undo', 'P2'],
  ['P load:XY 1 2 remove:1 undo', 'P12'],
  // Each step is taken back in order: the undo, then the remove.
  ['P load:XY 1 remove:3 2 undo restore', 'XY2'],
  ['P load:XY 1 remove:3 2 undo restore restore', 'P2'],
  ['P load:XY 1 2 remove:3 restore', 'XY12'],
  ['P load:XY 1 2 remove:3 restore undo', 'P12'],
  // A restore after a restore takes it back; a record taught between stays.
  ['A B C remove:2 restore restore', 'AC'],
  ['A B remove:1 C restore', 'ABC'],
  ['A B remove:1 C restore restore', 'BC'],
  // A load onto no file, undone: only what was taught since.
  ['load:XY 1 undo', '1'],
  ['load:XY undo', ''],
  ['P load:XY load:Q 1 undo', 'XY1'],
  ['P load:XY load:Q 1 undo undo', 'P1'],
  // Start over deletes the backups too: Restore then has nothing to bring back.
  ['A B remove:1 startOver Z restore', 'Z'],
  ['P load:XY startOver undo', ''],
];
for (const [done, wanted] of histories) {
  test(`history: ${done} leaves ${wanted || 'no file'}`, async () => {
    const { lock, store } = await fresh();
    for (const step of done.split(' ')) {
      const [kind, argument] = step.includes(':') ? step.split(':') : steps[step] ? [step, ''] : ['teach', step];
      await steps[kind](store, lock, argument);
    }
    assert.equal(characters(await file(store)), wanted);
  });
}

test('backups are numbered, never overwritten, and each holds the file it was made from', async () => {
  const { lock, store } = await fresh();
  for (const c of 'ABCD') await teach(store, lock, c);
  const made = [];
  for (const step of [() => store.remove(null, without(1)), null, null, () => store.restore(), () => store.restore()]) {
    const before = await file(store);
    const result = step ? await step() : await store.remove(before, without(1));
    if (result.done === 'changed') continue;
    made.push(characters(before));
  }
  const backups = await store.backups();
  assert.deepEqual(backups.map((b) => b.number), [4, 3, 2, 1]);
  assert.deepEqual(backups.map((b) => b.kind), ['restore', 'restore', 'remove', 'remove']);
  for (const backup of backups) assert.equal(characters(await store.backup(backup.number)), made[backup.number - 1]);
  assert.equal(characters(await file(store)), 'CD');
});

test('a remove refuses a file that changed since it was shown, and a record that is not there', async () => {
  const { lock, store } = await fresh();
  await teach(store, lock, 'A');
  const shown = await file(store);
  await teach(store, lock, 'B');
  assert.deepEqual(await store.remove(shown, without(1)), { done: 'changed' });
  assert.deepEqual(await store.remove(await file(store), without(3)), { done: 'gone' });
  assert.equal((await store.backups()).length, 0);
  assert.equal(characters(await file(store)), 'AB');
});

test('Start over deletes both files, every backup and the history, and says how many backups went', async () => {
  const { lock, store } = await fresh();
  await teach(store, lock, 'A');
  await store.replace('UserData.dat', Uint8Array.of(1, 2));
  await store.load(records('XY'), 'x');
  await store.remove(await file(store), without(1));
  assert.deepEqual(await store.startOver(), { backups: 2 });
  assert.equal(await store.read(database), null);
  assert.equal(await store.read('UserData.dat'), null);
  assert.deepEqual(await store.backups(), []);
  assert.equal(await store.pendingLoad(), null);
});

// Every write of the store's fails once, in turn: the step that met it changes nothing.
test('a failure at any write of any step leaves the files and the history as they were', async () => {
  const operations = [
    ['teach', (s, lock) => teach(s, lock, 'T')],
    ['load', (s) => s.load(records('LM'), 'l')],
    ['remove', async (s) => s.remove(await file(s), without(1))],
    ['restore', (s) => s.restore()],
    ['undo load', (s) => s.undoLoad()],
    ['start over', (s) => s.startOver()],
  ];
  const writes = ['put', 'delete', 'clear'];
  const real = Object.fromEntries(writes.map((w) => [w, IDBObjectStore.prototype[w]]));
  let failAt = 0;
  for (const w of writes) {
    IDBObjectStore.prototype[w] = function (...args) {
      if (failAt && --failAt === 0) throw new DOMException('the disk is full', 'QuotaExceededError');
      return real[w].apply(this, args);
    };
  }
  const state = async (s) => JSON.stringify([characters(await file(s)), await s.backups(), await s.pendingLoad()]);
  try {
    for (const [what, operation] of operations) {
      for (let n = 1; ; ++n) {
        const { lock, store } = await fresh();
        for (const c of 'AB') await teach(store, lock, c);
        await store.load(records('XYZ'), 'x');
        await teach(store, lock, 'C');
        await store.remove(await file(store), without(2));
        const before = await state(store);
        failAt = n;
        let failed = false;
        try { await operation(store, lock); } catch { failed = true; }
        const reached = failAt === 0;
        failAt = 0;
        if (failed) assert.equal(await state(store), before, `${what} failing at write ${n} changed the store`);
        else assert.ok(!reached, `${what} went on past a failed write ${n}`);
        if (!reached) break;
      }
    }
  } finally {
    Object.assign(IDBObjectStore.prototype, real);
  }
});

test('a save whose request fails gives that request\'s reason, not the transaction\'s null', async () => {
  const { store } = await fresh();
  await store.replace(database, records('A'));
  const put = IDBObjectStore.prototype.put;
  // A put that meets the key it writes fails as add does, after the call.
  IDBObjectStore.prototype.put = function (...args) { return this.add(...args); };
  try {
    await assert.rejects(store.replace(database, records('B')), (error) => {
      assert.ok(error, 'the save failed with no reason at all');
      assert.equal(error.name, 'ConstraintError', String(error));
      return true;
    });
  } finally {
    IDBObjectStore.prototype.put = put;
  }
  assert.equal(characters(await file(store)), 'A');
});

test('an aborted save with no error of its own gives a reason', async () => {
  const { store } = await fresh();
  const abort = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    const request = abort.apply(this, args);
    this.transaction.abort();
    return request;
  };
  try {
    await assert.rejects(store.replace(database, records('A')), (error) => {
      assert.ok(error && error.message && error.message !== 'null', String(error));
      return true;
    });
  } finally {
    IDBObjectStore.prototype.put = abort;
  }
});

test('the files of emscripten\'s IDBFS, the first remove\'s backup and the first undo are taken over once', async () => {
  const factory = new IDBFactory();
  const put = (where, name, version, upgrade, write) => new Promise((resolve, reject) => {
    const request = where.open(name, version);
    request.onupgradeneeded = () => upgrade(request.result);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const transaction = db.transaction([...db.objectStoreNames], 'readwrite');
      write(transaction);
      transaction.oncomplete = () => { db.close(); resolve(); };
    };
  });
  await put(factory, '/glyvanta', 21, (db) => db.createObjectStore('FILE_DATA'), (t) => {
    t.objectStore('FILE_DATA').put({ contents: records('OLD') }, '/glyvanta/DataBase.dat');
    t.objectStore('FILE_DATA').put({ contents: Uint8Array.of(9) }, '/glyvanta/UserData.dat');
  });
  const lock = tabLock();
  const store = await openTab(factory, lock);
  await store.takeOver(await oldFiles(factory));
  assert.equal(characters(await file(store)), 'OLD');
  assert.deepEqual(await file(store, 'UserData.dat'), Uint8Array.of(9));
  await store.startOver();
  await store.takeOver(await oldFiles(factory));
  assert.equal(await store.read(database), null, 'the old files came back after Start over');

  // The page's first form: DataBase.dat.bak beside the file, and the undo of a load.
  const second = new IDBFactory();
  await put(second, 'glyvanta-files', 1, (db) => { for (const s of ['files', 'parts', 'page']) db.createObjectStore(s); }, (t) => {
    t.objectStore('files').put({ version: 'a', parts: 1, appended: 0 }, database);
    t.objectStore('parts').put(records('XY1'), [database, 0]);
    t.objectStore('files').put({ version: 'b', parts: 1, appended: 0 }, database + '.bak');
    t.objectStore('parts').put(records('XYZ1'), [database + '.bak', 0]);
    t.objectStore('page').put({ previous: records('P'), loadedLength: 2 * 629, name: 'xy' }, 'undo');
  });
  const upgraded = await openTab(second, lock);
  await upgraded.takeOver([]);
  assert.equal(await upgraded.read(database + '.bak'), null);
  assert.deepEqual((await upgraded.backups()).map((b) => b.kind), ['load', 'remove']);
  assert.equal(characters(await file(upgraded)), 'XY1');
  await upgraded.undoLoad();
  assert.equal(characters(await file(upgraded)), 'P1');
});

test('the files in memory keep the same history as the stored ones', async () => {
  const store = makeStore(memoryTables(), tabLock());
  for (const step of ['P', 'load', '1', 'remove', '2', 'undo']) {
    if (step === 'load') await store.load(records('XY'), 'xy');
    else if (step === 'remove') await store.remove(await file(store), without(3));
    else if (step === 'undo') await store.undoLoad();
    else await store.append(database, record(step));
  }
  assert.equal(characters(await file(store)), 'P2');
  await store.restore();
  assert.equal(characters(await file(store)), 'XY2');
});

test('a load cancelled while it is stored keeps nothing of it, and says how far it came until then', async () => {
  const { lock, store } = await fresh();
  await teach(store, lock, 'A');
  const big = new Uint8Array(5 * partBytes + 3).fill(0x30);
  const control = new AbortController();
  const seen = [];
  const watch = { signal: control.signal, progress: (fraction) => { seen.push(fraction); if (seen.length === 3) control.abort(); } };
  await assert.rejects(store.load(big, 'big', watch), { name: 'AbortError' });
  assert.equal(characters(await file(store)), 'A');
  assert.deepEqual(await store.backups(), []);
  assert.ok(seen.every((f, k) => f > 0 && f <= 1 && (k === 0 || f > seen[k - 1])), JSON.stringify(seen));
  const done = [];
  await store.load(big, 'big', { progress: (fraction) => done.push(fraction) });
  assert.equal(done[done.length - 1], 1);
  assert.deepEqual(await file(store), big);
});

test('a reader that keeps the parts it read reads only those stored since an append, all after a whole write', async () => {
  const { factory, lock } = await fresh();
  const tables = idbTables(await openDatabase(factory), IDBKeyRange);
  // Where each read of DataBase.dat's parts began.
  const from = [];
  const watched = { run: (mode, work) => tables.run(mode, (t) => work({ ...t, parts: (name, first) => {
    if (name === database) from.push(first);
    return t.parts(name, first);
  } })) };
  const store = makeStore(watched, lock);
  let known = null;
  // Each step, then where the reader's read began (none: the file was known as it is).
  const read = async (what, began) => {
    from.length = 0;
    const parts = await store.readParts(database, known);
    assert.deepEqual(from, began, what + ': the reads began at ' + JSON.stringify(from));
    const stored = await store.read(database);
    assert.deepEqual(parts && joined(parts.parts), stored && stored.bytes, what + ': the parts are not the file');
    known = parts;
  };
  const whole = Uint8Array.from({ length: 2 * partBytes + 7 }, (_, k) => k % 251);
  await store.replace(database, whole);
  await read('written whole, in three parts', [0]);
  await read('unchanged', []);
  await teach(store, lock, 'A');
  await read('an append', [3]);
  for (let k = 1; k < partsToJoin; ++k) await teach(store, lock, 'B');
  await read('appends joined into one part', [3]);
  await teach(store, lock, 'C');
  await read('an append after the join', [4]);
  await store.remove((await store.read(database)).bytes, (bytes) => bytes.subarray(0, bytes.length - 629));
  await read('a remove, written whole', [0]);
  await teach(store, lock, 'D');
  await store.restore();
  await read('a restore, written whole', [0]);
  await store.startOver();
  await read('Start over', []);
  assert.equal(known, null);
});
