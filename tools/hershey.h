// The Hershey stroked fonts of Debian's hershey-fonts-data (.jhf files: one
// record per glyph, in ASCII order from the space on), read for the build's
// glyph data and for the teaching figures.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace glyvanta::hershey {

constexpr int first_glyph = 32;
constexpr int glyph_count = 95;
constexpr int pen_up = -128;

[[noreturn]] inline void fail(const std::string& message) { throw std::runtime_error(message); }

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Glyph {
    int left = 0;
    int right = 0;
    std::vector<int> points;  // x, y pairs; x == pen_up lifts the pen
};

inline int hershey_coordinate(char c) { return static_cast<unsigned char>(c) - 'R'; }

// A glyph with strokes but no width (the triplex 'J' of hershey-fonts-data
// has left and right bearing equal) gets a width from its strokes, with the
// two units of space on either side that its neighbours have.
inline void fix_bearings(Glyph& glyph) {
    if (glyph.right > glyph.left || glyph.points.empty()) return;
    int low = 127, high = -127;
    for (std::size_t k = 0; k < glyph.points.size(); k += 2) {
        if (glyph.points[k] == pen_up) continue;
        if (glyph.points[k] < low) low = glyph.points[k];
        if (glyph.points[k] > high) high = glyph.points[k];
    }
    glyph.left = low - 2;
    glyph.right = high + 2;
}

// A .jhf record: a 5-column glyph number, a 3-column count of coordinate
// pairs (the first pair being the left and right bearing), then the pairs,
// which may continue on following lines; " R" lifts the pen.
inline std::vector<Glyph> parse_jhf(const std::string& text, const std::string& path) {
    std::vector<Glyph> glyphs;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        if (line.size() < 10) fail(path + ": short record");
        int pairs = std::stoi(line.substr(5, 3));
        std::string data = line.substr(8);
        while (static_cast<int>(data.size()) < 2 * pairs && at < text.size()) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string more = text.substr(at, end - at);
            if (!more.empty() && more.back() == '\r') more.pop_back();
            data += more;
            at = end + 1;
        }
        if (pairs < 1 || static_cast<int>(data.size()) < 2 * pairs) fail(path + ": truncated record");
        Glyph glyph;
        glyph.left = hershey_coordinate(data[0]);
        glyph.right = hershey_coordinate(data[1]);
        for (int k = 1; k < pairs; ++k) {
            if (data[2 * k] == ' ' && data[2 * k + 1] == 'R') {
                glyph.points.push_back(pen_up);
                glyph.points.push_back(pen_up);
            } else {
                glyph.points.push_back(hershey_coordinate(data[2 * k]));
                glyph.points.push_back(hershey_coordinate(data[2 * k + 1]));
            }
        }
        fix_bearings(glyph);
        glyphs.push_back(glyph);
    }
    if (glyphs.size() < glyph_count) fail(path + ": fewer glyphs than the printable ASCII range");
    // The records run in ASCII order from the space, which has no strokes.
    if (!glyphs[0].points.empty()) fail(path + ": the first glyph is not a space");
    glyphs.resize(glyph_count);
    return glyphs;
}

}  // namespace glyvanta::hershey
