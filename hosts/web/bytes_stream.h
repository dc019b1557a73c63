// A stream that reads bytes of the page's memory, for the glyvanta-db code
// that reads a database from an open stream.
#pragma once

#include <cstddef>
#include <cstdio>

namespace glyvanta::web {

// Reads `length` bytes at `bytes`, which must outlive the stream; null when
// no stream could be made (errno says why).
inline std::FILE* bytes_stream(const unsigned char* bytes, std::size_t length) {
    // A stream over no bytes is refused by some C libraries: an empty file of its own then.
    if (length == 0) return std::tmpfile();
    return fmemopen(const_cast<unsigned char*>(bytes), length, "rb");
}

}  // namespace glyvanta::web
