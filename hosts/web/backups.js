// The Templates panel's list of DataBase.dat's backups (store.js's history),
// newest first, each with the step that made it and its record count, which
// the panel's worker counts where the files are stored in the browser.
import { files } from './storage.js';
import { check } from './loads.js';
import { storedBackups } from './panel_worker.js';

const steps = { load: 'before a load', remove: 'before a remove', restore: 'before a restore',
                'undo load': 'before an undo of a load' };

// A backup is never overwritten: its record count, once counted, stays.
const counted = new Map();
const recordsOf = async (backup) => {
  const key = backup.number + '@' + backup.time;
  if (!counted.has(key)) {
    const bytes = await files.change((store) => store.backup(backup.number));
    counted.set(key, !bytes ? null : bytes.length ? (await check(bytes)).records : 0);
  }
  return counted.get(key);
};

// Lists the backups in `list`; resolves to whether there are any.
export const showBackups = async (list) => {
  const stored = await storedBackups();
  const backups = stored || (await files.change((store) => store.backups()));
  const lines = [];
  for (const backup of backups) {
    const records = stored ? backup.records : await recordsOf(backup);
    const line = document.createElement('li');
    line.textContent = 'Backup ' + backup.number + ', ' + (steps[backup.kind] || backup.kind) +
      (backup.name ? ' of ' + backup.name : '') + ': ' +
      (records === null ? 'no file' : records + (records === 1 ? ' record' : ' records'));
    lines.push(line);
  }
  list.replaceChildren(...lines);
  list.hidden = !lines.length;
  return lines.length > 0;
};
