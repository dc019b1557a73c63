// The check before a load, away from the page's main thread, so that a
// large file keeps the page answering: glyvanta-db check's own code
// (glyvanta_check_load, in glyvanta_templates.js) over the bytes the page
// hands over, which go back to it with the verdict.  The page starts this
// worker with itself, so that it checks with the build the page started with.
import createTools from './glyvanta_templates.js';

const tools = createTools();

self.onmessage = async ({ data: bytes }) => {
  let answer = null;
  try {
    const m = await tools;
    const at = m._malloc(Math.max(bytes.length, 1));
    try {
      m.HEAPU8.set(bytes, at);
      // The check's JSON is the page's to free.
      const json = m._glyvanta_check_load(at, bytes.length);
      try {
        answer = { result: JSON.parse(m.UTF8ToString(json)) };
      } finally {
        m._free(json);
      }
    } finally {
      m._free(at);
    }
  } catch (error) {
    answer = { error: (error && error.message) || String(error) };
  }
  self.postMessage({ ...answer, bytes }, [bytes.buffer]);
};
