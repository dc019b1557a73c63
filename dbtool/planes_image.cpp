// The templates' planes as bytes, for the page's helper workers: each reads
// them instead of the whole database, and compares its share of the rows.
//
// The image: the record count and the count of records with cells of other
// bytes (8 bytes each), the planes' words as they lie, each record's
// character, then each record with cells of other bytes as its number (8
// bytes) and its 625 cells.
#include <cstring>

#include "dbtool/eval.h"

namespace glyvanta::dbtool {

namespace {

void put_count(std::string& out, std::uint64_t n) { out.append(reinterpret_cast<const char*>(&n), sizeof n); }

// Takes `n` bytes from the front of `in` into `to`; false when it holds fewer.
bool take(std::string_view& in, void* to, std::size_t n) {
    if (in.size() < n) return false;
    std::memcpy(to, in.data(), n);
    in.remove_prefix(n);
    return true;
}

}  // namespace

std::string TemplatePlanes::image() const {
    std::string out;
    put_count(out, characters_.size());
    put_count(out, others_.size());
    out.append(reinterpret_cast<const char*>(words_.data()), words_.size() * sizeof(std::uint64_t));
    out.append(characters_.data(), characters_.size());
    for (const auto& [k, cells] : others_) {
        put_count(out, k);
        out += cells;
    }
    return out;
}

std::optional<TemplatePlanes> TemplatePlanes::from_image(std::string_view in) {
    std::uint64_t count = 0, others = 0;
    if (!take(in, &count, sizeof count) || !take(in, &others, sizeof others) || count > UINT32_MAX || others > count)
        return std::nullopt;
    TemplatePlanes planes;
    planes.words_.resize((count + lanes - 1) / lanes * record_words * lanes);
    planes.characters_.resize(count);
    if (!take(in, planes.words_.data(), planes.words_.size() * sizeof(std::uint64_t)) ||
        !take(in, planes.characters_.data(), count))
        return std::nullopt;
    for (std::uint64_t n = 0; n < others; ++n) {
        std::uint64_t k = 0;
        std::string cells(cell_count, '\0');
        if (!take(in, &k, sizeof k) || k >= count || !take(in, cells.data(), cells.size())) return std::nullopt;
        planes.others_.emplace_back(k, std::move(cells));
    }
    if (!in.empty()) return std::nullopt;
    return planes;
}

}  // namespace glyvanta::dbtool
