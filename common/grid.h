// The glyph matrix's size: grid_size × grid_size cells, row-major.  Every
// capture samples onto it and every template record holds one.
#pragma once

#include <cstddef>

namespace glyvanta {

constexpr int grid_size = 25;
constexpr std::size_t cell_count = std::size_t{grid_size} * grid_size;

}  // namespace glyvanta
