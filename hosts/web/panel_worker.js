// The Templates panel's worker (templates_worker.js) as the page asks it:
// each request answered under its id, with how far the worker has come on
// the way; and the steps that change the stored DataBase.dat (a remove,
// Restore, Undo load), which the worker takes on the browser's store itself
// while the page holds the lock that every tab shares, so that the file's
// bytes never cross the page's main thread.  Where the files live in the
// tab's memory instead, the page takes the step itself.
import { files } from './storage.js';

let worker = null;
let asked = 0;
const waiting = new Map(); // request id -> { resolve, reject, progress }

export const startPanelWorker = () => {
  worker = new Worker(new URL('./templates_worker.js', import.meta.url), { type: 'module' });
  worker.onmessage = ({ data }) => {
    const asker = waiting.get(data.id);
    if (!asker) return;
    if (data.kind === 'progress') {
      if (asker.progress) asker.progress(data.done, data.total);
      return;
    }
    waiting.delete(data.id);
    if (data.kind === 'failed') asker.reject(new Error(data.message)); else asker.resolve(data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    const error = new Error('glyvanta-db\u2019s code could not run: ' + (event.message || 'its worker failed'));
    for (const asker of waiting.values()) asker.reject(error);
    waiting.clear();
    worker = null;
  };
};

// Asks the worker; `moved` are the buffers handed over, `progress(done, total)` hears how far it has come.
export const askWorker = (request, moved = [], progress = null) => {
  if (!worker) startPanelWorker();
  const id = ++asked;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject, progress });
    worker.postMessage({ id, ...request }, moved);
  });
};

// What runs after each step that changed the stored database.
const changeListeners = [];
export const onStoredChange = (listener) => { changeListeners.push(listener); };

// Takes the step `kind` ('restore', 'undoLoad': store.js's) on the stored
// database; resolves to what the store's step gave.
export const stepBack = async (kind) => {
  const done = (await files.inBrowser())
    ? (await files.locked(() => askWorker({ kind }))).done
    : await files.change((store) => store[kind]());
  for (const listener of changeListeners) listener();
  return done;
};

// Takes record `record` out of the stored database, which must still be the
// one the worker showed last: { done: 'removed' | 'changed' | 'gone', kept };
// null where the files live in the tab's memory.
export const removeStored = async (record) => {
  if (!(await files.inBrowser())) return null;
  const done = await files.locked(() => askWorker({ kind: 'remove', record }));
  for (const listener of changeListeners) listener();
  return done;
};

// The backups of the stored database, newest first, each with its records
// (null: a backup of no file); null where the files live in the tab's memory.
export const storedBackups = async () => {
  if (!(await files.inBrowser())) return null;
  return (await askWorker({ kind: 'backups' })).backups;
};
