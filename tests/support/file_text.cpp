#include "tests/support/file_text.h"

#include <fstream>
#include <iterator>

namespace glyvanta::test_support {

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace glyvanta::test_support
