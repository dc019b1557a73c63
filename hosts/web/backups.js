// The Templates panel's list of DataBase.dat's backups (store.js's history),
// newest first, each with the step that made it and its record count.
import { files } from './storage.js';
import { check } from './loads.js';

const steps = { load: 'before a load', remove: 'before a remove', restore: 'before a restore',
                'undo load': 'before an undo of a load' };

// Lists the backups in `list`; resolves to whether there are any.
export const showBackups = async (list) => {
  const backups = await files.change((store) => store.backups());
  const lines = [];
  for (const backup of backups) {
    const bytes = await files.change((store) => store.backup(backup.number));
    const records = bytes && bytes.length ? (await check(bytes)).records : 0;
    const line = document.createElement('li');
    line.textContent = 'Backup ' + backup.number + ', ' + (steps[backup.kind] || backup.kind) +
      (backup.name ? ' of ' + backup.name : '') + ': ' + (bytes ? records + (records === 1 ? ' record' : ' records')
                                                            : 'no file');
    lines.push(line);
  }
  list.replaceChildren(...lines);
  list.hidden = !lines.length;
  return lines.length > 0;
};
