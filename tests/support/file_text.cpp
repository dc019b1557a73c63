/*
 * Copies whole files to and from strings in binary mode, so line ends and zero bytes pass through
 * unchanged.
 */
#include "tests/support/file_text.h"

#include <fstream>
#include <iterator>

namespace glyvanta::test_support {

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The parent folder must exist; a failed open goes unreported.
void write_file_text(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace glyvanta::test_support
