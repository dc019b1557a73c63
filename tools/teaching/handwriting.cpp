// Real handwriting taught through the workbench: the UCI handwritten digits
// that Debian's python3-sklearn ships (1,797 digits of 13 writers, each 8 × 8
// blocks of 0 … 16 pixels of ink), each painted in the teach area as a
// user's mouse paints it, on the headless host, and taught under its digit.
//
//   glyvanta_handwriting [--digits FILE] OUT.dat
//
// OUT.dat holds one record for each digit, in the order of the file, as the
// program wrote it: the templates and the drawings of the teaching figures
// (glyvanta_mislabelled_figures) are taken from it.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "recog/database.h"
#include "tools/teaching/workbench_session.h"

namespace {

namespace teaching = glyvanta::teaching;
using glyvanta::headless::HeadlessHost;

constexpr int blocks = 8;
// A block with at least a quarter of its pixels inked is painted: thin
// strokes stay whole.
constexpr int inked_block = 4;
// A block's side on the screen: the digit fills 120 of the teach area's 132
// pixels a side, as a user's drawing does.
constexpr int block_pixels = 15;

struct Digit {
    char character;
    int ink[blocks][blocks];
};

std::string gunzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error(path + ": cannot be opened");
    std::string text;
    char buffer[1 << 16];
    for (int n; (n = gzread(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    gzclose(file);
    return text;
}

// Each line: 64 block values, row by row, then the digit.
std::vector<Digit> read_digits(const std::string& path) {
    std::vector<Digit> digits;
    std::istringstream lines(gunzip(path));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        std::istringstream values(line);
        Digit digit{};
        std::string value;
        for (int k = 0; k < blocks * blocks; ++k) {
            if (!std::getline(values, value, ',')) throw std::runtime_error(path + ": a line of fewer than 65 values");
            digit.ink[k / blocks][k % blocks] = std::stoi(value);
        }
        if (!std::getline(values, value, ',')) throw std::runtime_error(path + ": a line without its digit");
        digit.character = static_cast<char>('0' + std::stoi(value));
        digits.push_back(digit);
    }
    return digits;
}

// Each row's runs of inked blocks as a stroke through their centres, the
// digit centred in the teach area.
std::vector<teaching::Stroke> digit_strokes(const Digit& digit) {
    const glyvanta::Rect brush = glyvanta::test_support::on_screen(glyvanta::teach_brush);
    const int left = (brush.left + brush.right) / 2 - blocks * block_pixels / 2;
    const int top = (brush.top + brush.bottom) / 2 - blocks * block_pixels / 2;
    std::vector<teaching::Stroke> strokes;
    for (int row = 0; row < blocks; ++row)
        for (int col = 0; col < blocks; ++col) {
            if (digit.ink[row][col] < inked_block) continue;
            int end = col;
            while (end + 1 < blocks && digit.ink[row][end + 1] >= inked_block) ++end;
            const int y = top + row * block_pixels + block_pixels / 2;
            strokes.push_back(
                {{left + col * block_pixels + block_pixels / 2, y}, {left + end * block_pixels + block_pixels / 2, y}});
            col = end;
        }
    return strokes;
}

int draw(const std::string& digits_file, const std::string& out) {
    const std::vector<Digit> digits = read_digits(digits_file);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("glyvanta-handwriting-" + std::to_string(::getpid()));
    const std::filesystem::path target = std::filesystem::absolute(out);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    std::filesystem::remove(glyvanta::database_file);
    HeadlessHost host(teaching::long_session());
    teaching::run_session(host, [&] {
        for (const Digit& digit : digits) teaching::teach(host, digit.character, digit_strokes(digit));
    });
    const auto size = std::filesystem::file_size(glyvanta::database_file);
    if (size != digits.size() * glyvanta::record_length) {
        std::fprintf(stderr, "%s holds %llu bytes, not one record for each of %zu digits\n", glyvanta::database_file,
                     static_cast<unsigned long long>(size), digits.size());
        return 1;
    }
    std::filesystem::copy_file(glyvanta::database_file, target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(target.parent_path());
    std::filesystem::remove_all(folder);
    std::printf("%s: %zu digits taught\n", out.c_str(), digits.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string digits_file = GLYVANTA_DIGITS_FILE;
    std::string out;
    bool usage = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--digits" && k + 1 < argc)
            digits_file = argv[++k];
        else if (out.empty() && arg[0] != '-')
            out = arg;
        else
            usage = true;
    }
    if (usage || out.empty()) {
        std::fprintf(stderr, "usage: %s [--digits FILE] OUT.dat\n", argv[0]);
        return 2;
    }
    try {
        return draw(digits_file, out);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glyvanta_handwriting: %s\n", error.what());
        return 1;
    }
}
