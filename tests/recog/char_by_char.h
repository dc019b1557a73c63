// The database read one character at a time through a text stream by the
// DOS text-file rules: what the bulk reader must give back exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace glyvanta::testing {

// A text stream over bytes: every CR is dropped, a byte 0x1A or the end of
// the bytes ends the data, and every read after that gives EOF.
class CharStream {
public:
    explicit CharStream(const std::string& bytes) : bytes_(bytes) {}
    int fgetc() {
        while (!ended_) {
            if (pos_ >= bytes_.size()) {
                ended_ = true;
                break;
            }
            const unsigned char c = static_cast<unsigned char>(bytes_[pos_++]);
            if (c == 0x0D) continue;
            if (c == 0x1A) {
                ended_ = true;
                break;
            }
            return c;
        }
        return EOF;
    }

private:
    const std::string& bytes_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

// The counting pass: "=" characters until a character, held as a signed
// 8-bit value, equals -1.
inline std::uint64_t count_char_by_char(const std::string& bytes) {
    CharStream in(bytes);
    std::uint64_t count = 0;
    for (;;) {
        const signed char c = static_cast<signed char>(in.fgetc());
        if (c == -1) break;
        if (c == '=') ++count;
    }
    return count;
}

// The reading pass over `count` records: each record's character and its
// 625 cells, each the low 8 bits of what the read returned.
struct CharRecord {
    char character;
    std::string cells;
};

inline std::vector<CharRecord> read_char_by_char(const std::string& bytes, std::uint64_t count) {
    CharStream in(bytes);
    std::vector<CharRecord> records;
    for (std::uint64_t n = 0; n < count; ++n) {
        CharRecord r;
        r.character = static_cast<char>(in.fgetc());
        in.fgetc();
        for (int k = 0; k < 625; ++k) r.cells += static_cast<char>(in.fgetc());
        in.fgetc();
        records.push_back(r);
    }
    return records;
}

}  // namespace glyvanta::testing
