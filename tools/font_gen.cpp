// Build-time generator of the program's glyph data.
//
//   glyvanta_font_gen OUTPUT.cpp CONSOLE_FONT.psf[.gz] NAME=FILE.jhf ...
//
// Reads Hershey stroked fonts (.jhf: one record per glyph, in ASCII order
// from the space on) and an 8 × 8 PC screen font (PSF version 1 or 2,
// gzip-compressed or plain, with or without a Unicode table), and writes C++
// source that defines the StrokeFont objects named NAME and the bitmap font
// declared in platform/fonts.h, for the printable ASCII range.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/hershey.h"

namespace {

using namespace glyvanta::hershey;

// The whole file, through zlib, which reads plain files unchanged.
std::vector<std::uint8_t> read_maybe_gzipped(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) fail("cannot read " + path);
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[16384];
    int got = 0;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + got);
    bool bad = got < 0;
    gzclose(file);
    if (bad) fail("cannot decompress " + path);
    return data;
}

void write_stroke_font(std::ostream& out, const std::string& name, const std::vector<Glyph>& glyphs) {
    int bottom = 0;
    out << "const std::int8_t " << name << "_points[] = {\n";
    std::size_t first = 0;
    std::vector<std::size_t> firsts;
    for (const Glyph& glyph : glyphs) {
        firsts.push_back(first);
        out << "   ";
        for (std::size_t k = 0; k < glyph.points.size(); k += 2) {
            out << ' ' << glyph.points[k] << ',' << glyph.points[k + 1] << ',';
            if (glyph.points[k] != pen_up && glyph.points[k + 1] > bottom) bottom = glyph.points[k + 1];
        }
        first += glyph.points.size() / 2;
        out << "\n";
    }
    out << "    0};\n\n";
    out << "const StrokeGlyph " << name << "_glyphs[glyph_count] = {\n";
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        out << "    {" << glyphs[g].left << ", " << glyphs[g].right << ", " << firsts[g] << ", "
            << glyphs[g].points.size() / 2 << "},  // '" << static_cast<char>(first_glyph + g) << "'\n";
    }
    out << "};\n\n";
    out << "}  // namespace\n\n";
    out << "const StrokeFont " << name << " = {" << name << "_glyphs, " << name << "_points, " << bottom
        << "};\n\nnamespace {\n\n";
}

// ---- PC screen font ------------------------------------------------------------

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// One code point from UTF-8 at `at`, which it moves on.
std::uint32_t utf8_next(const std::vector<std::uint8_t>& d, std::size_t& at) {
    std::uint8_t lead = d[at++];
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 0; k < extra && at < d.size(); ++k) code = code << 6 | (d[at++] & 0x3F);
    return code;
}

// The 8 × 8 bitmaps of the printable ASCII characters.
std::vector<std::uint8_t> parse_psf(const std::vector<std::uint8_t>& d, const std::string& path) {
    std::size_t header = 0, count = 0, height = 0, width = 8, bytes = 0;
    bool unicode = false, psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        header = 4;
        count = (d[2] & 0x01) ? 512 : 256;
        unicode = (d[2] & 0x06) != 0;
        height = bytes = d[3];
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
        psf2 = true;
        header = le32(d, 8);
        unicode = (le32(d, 12) & 1) != 0;
        count = le32(d, 16);
        bytes = le32(d, 20);
        height = le32(d, 24);
        width = le32(d, 28);
    } else {
        fail(path + ": not a PC screen font");
    }
    if (width != 8 || height != 8 || bytes != 8) fail(path + ": not an 8 x 8 font");
    const std::size_t table = header + count * bytes;
    if (d.size() < table) fail(path + ": truncated glyphs");

    // For each ASCII character, the glyph that the Unicode table gives it,
    // or without a table the glyph at its own index.
    std::vector<long> glyph_of(first_glyph + glyph_count, -1);
    if (!unicode) {
        for (int c = first_glyph; c < first_glyph + glyph_count; ++c) glyph_of[c] = c;
    } else {
        std::size_t at = table;
        for (std::size_t g = 0; g < count && at < d.size(); ++g) {
            bool sequence = false;
            for (;;) {
                if (at >= d.size()) fail(path + ": truncated Unicode table");
                std::uint32_t code;
                if (psf2) {
                    if (d[at] == 0xFF) {
                        ++at;
                        break;
                    }
                    if (d[at] == 0xFE) {
                        ++at;
                        sequence = true;
                        continue;
                    }
                    code = utf8_next(d, at);
                } else {
                    if (at + 1 >= d.size()) fail(path + ": truncated Unicode table");
                    code = d[at] | d[at + 1] << 8;
                    at += 2;
                    if (code == 0xFFFF) break;
                    if (code == 0xFFFE) {
                        sequence = true;
                        continue;
                    }
                }
                if (!sequence && code >= first_glyph && code < first_glyph + glyph_count && glyph_of[code] < 0)
                    glyph_of[code] = static_cast<long>(g);
            }
        }
    }
    std::vector<std::uint8_t> rows;
    for (int c = first_glyph; c < first_glyph + glyph_count; ++c) {
        if (glyph_of[c] < 0) fail(path + ": no glyph for ASCII " + std::to_string(c));
        const std::size_t from = header + static_cast<std::size_t>(glyph_of[c]) * bytes;
        rows.insert(rows.end(), d.begin() + static_cast<long>(from), d.begin() + static_cast<long>(from + 8));
    }
    return rows;
}

void write_bitmap_font(std::ostream& out, const std::vector<std::uint8_t>& rows) {
    out << "}  // namespace\n\n";
    out << "const std::uint8_t bitmap_font[glyph_count][8] = {\n";
    for (int g = 0; g < glyph_count; ++g) {
        out << "    {";
        for (int r = 0; r < 8; ++r) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", rows[static_cast<std::size_t>(g * 8 + r)]);
            out << hex << (r < 7 ? ", " : "");
        }
        out << "},  // '" << static_cast<char>(first_glyph + g) << "'\n";
    }
    out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " OUTPUT.cpp CONSOLE_FONT.psf[.gz] NAME=FILE.jhf ...\n";
        return 2;
    }
    try {
        std::ostringstream out;
        out << "// Generated by glyvanta_font_gen from Debian's font packages; do not edit.\n"
               "#include \"platform/fonts.h\"\n\n"
               "namespace glyvanta::platform::detail {\n\nnamespace {\n\n";
        for (int k = 3; k < argc; ++k) {
            std::string font_arg = argv[k];
            std::size_t eq = font_arg.find('=');
            if (eq == std::string::npos) fail("expected NAME=FILE.jhf, got " + font_arg);
            std::string path = font_arg.substr(eq + 1);
            write_stroke_font(out, font_arg.substr(0, eq), parse_jhf(read_text(path), path));
        }
        write_bitmap_font(out, parse_psf(read_maybe_gzipped(argv[2]), argv[2]));
        out << "\n}  // namespace glyvanta::platform::detail\n";

        std::ofstream file(argv[1], std::ios::binary);
        file << out.str();
        if (!file.flush()) fail(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "glyvanta_font_gen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
