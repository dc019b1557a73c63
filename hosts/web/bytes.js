// Bytes as the page's files hold them.

// The parts, one after the other, in one array; its buffer holds `room`
// bytes more behind them, for a file to grow into.
export const joined = (parts, room = 0) => {
  const length = parts.reduce((sum, part) => sum + part.length, 0);
  const bytes = new Uint8Array(new ArrayBuffer(length + room), 0, length);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
};

// Whether `longer` begins with `shorter`: four bytes at a time where both
// allow it, so that a whole database is compared in a few milliseconds.
export const beginsWith = (longer, shorter) => {
  if (!longer || !shorter || longer.length < shorter.length) return false;
  const aligned = longer.byteOffset % 4 === 0 && shorter.byteOffset % 4 === 0;
  const words = aligned ? Math.floor(shorter.length / 4) : 0;
  const a = new Uint32Array(longer.buffer, longer.byteOffset, words);
  const b = new Uint32Array(shorter.buffer, shorter.byteOffset, words);
  for (let k = 0; k < words; ++k) if (a[k] !== b[k]) return false;
  for (let k = 4 * words; k < shorter.length; ++k) if (longer[k] !== shorter[k]) return false;
  return true;
};

// Whether `a` and `b` hold the same bytes; two missing files are the same.
export const sameBytes = (a, b) => (!a && !b) || (!!a && !!b && a.length === b.length && beginsWith(a, b));
