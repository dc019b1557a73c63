// The moments the benchmarks and the tests of the page's files read, planted
// in the page before its own scripts (openPage(…, databaseMoments)): when the
// program last opened, wrote and closed DataBase.dat, and how often it closed
// it, each as { at, waited } in the page's stats.database.  The page's own
// reading and writing of the file, while it brings the file from storage or
// stores what was appended, is left out.
'use strict';

function plant() {
  let shared;
  const watch = ({ module, stats }) => {
    const database = '/glyvanta/DataBase.dat';
    const moment = () => ({ at: performance.now(), waited: stats.waitedMs });
    let pageWork = false;
    const files = module.glyvanta.files;
    for (const name of ['opening', 'closed']) {
      const real = files[name];
      files[name] = async (...args) => {
        pageWork = true;
        try { return await real(...args); } finally { pageWork = false; }
      };
    }
    const programs = (stream) => !pageWork && stream && stream.path === database;
    module.preRun.push(() => {
      const FS = module.FS;
      const { open, write, close } = FS;
      FS.open = (...args) => {
        const stream = open(...args);
        if (programs(stream)) stats.database.opened = moment();
        return stream;
      };
      FS.write = (stream, ...args) => {
        const result = write(stream, ...args);
        if (programs(stream)) stats.database.written = moment();
        return result;
      };
      FS.close = (stream) => {
        if (programs(stream)) {
          stats.database.closed = moment();
          stats.database.closes = (stats.database.closes || 0) + 1;
        }
        return close(stream);
      };
    });
  };
  Object.defineProperty(window, 'glyvanta', {
    configurable: true,
    get: () => shared,
    set: (value) => {
      shared = value;
      if (value && value.module) watch(value);
    },
  });
}

module.exports = { databaseMoments: `(${plant})();` };
