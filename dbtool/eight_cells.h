// Eight of a record's cells sorted by their bytes at once, for the loops that
// turn every cell of every record of a database into bits: the bytes as one
// 64-bit word, each byte's test exact whatever its neighbours hold.
#pragma once

#include <cstdint>

namespace glyvanta::dbtool {

// What eight cells hold, bit i for cell i.
struct EightCells {
    std::uint8_t one;      // neither a zero byte nor "0": a "1" or another byte
    std::uint8_t zero;     // neither a zero byte nor "1": a "0" or another byte
    std::uint8_t neither;  // neither "0" nor "1": a zero byte or another byte
};

namespace eight_cells_detail {

constexpr std::uint64_t every_byte = 0x0101010101010101u;
constexpr std::uint64_t high_bits = 0x8080808080808080u;

// The high bit of each byte of `word` that is not zero.
constexpr std::uint64_t nonzero_bytes(std::uint64_t word) {
    return (((word & ~high_bits) + ~high_bits) | word) & high_bits;
}

// The bytes' high bits as eight bits, byte i's as bit i.
constexpr std::uint8_t gathered(std::uint64_t highs) {
    return static_cast<std::uint8_t>(((highs >> 7) * 0x0102040810204080u) >> 56);
}

}  // namespace eight_cells_detail

// Cells `cells[0]` … `cells[7]`.
inline EightCells eight_cells(const char* cells) {
    using namespace eight_cells_detail;
    std::uint64_t word = 0;
    for (unsigned i = 0; i < 8; ++i) word |= std::uint64_t{static_cast<unsigned char>(cells[i])} << (8 * i);
    const std::uint64_t reached = nonzero_bytes(word);
    const std::uint64_t not_zero_char = nonzero_bytes(word ^ ('0' * every_byte));
    const std::uint64_t not_one_char = nonzero_bytes(word ^ ('1' * every_byte));
    return {gathered(reached & not_zero_char), gathered(reached & not_one_char),
            gathered(not_zero_char & not_one_char)};
}

}  // namespace glyvanta::dbtool
