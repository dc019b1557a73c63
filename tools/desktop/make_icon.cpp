// Draws GLYVANTA's desktop icon with the program's own drawing on the
// headless host: a raised bevelled button, as on every screen of the program,
// carrying an embossed triplex G; writes it as a square PNG.  A size larger
// than the screen is drawn at half the size, each pixel doubled.
//
//   glyvanta_make_icon SIZE OUT.png
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/frame.h"
#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/platform.h"
#include "shell/shell.h"

namespace {

using namespace glyvanta;

constexpr const char* letter = "G";
constexpr std::int16_t background = 0;
constexpr std::int16_t face_colour = 1;

struct Box {
    int left = platform::screen_width, top = platform::screen_height, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The pixels of the screen that are not background.
Box ink_box() {
    Box box;
    const std::uint8_t* fb = platform::framebuffer();
    for (int py = 0; py < platform::screen_height; ++py)
        for (int px = 0; px < platform::screen_width; ++px)
            if (fb[py * platform::screen_width + px] != background) {
                box.left = std::min(box.left, px);
                box.right = std::max(box.right, px);
                box.top = std::min(box.top, py);
                box.bottom = std::max(box.bottom, py);
            }
    return box;
}

// The letter drawn `weight` pixels wide at (x, y): the stroked font draws
// hairlines, which a small icon would lose.
void bold_letter(int lx, int ly, int weight, std::int16_t colour) {
    setcolor(colour);
    for (int dy = 0; dy < weight; ++dy)
        for (int dx = 0; dx < weight; ++dx)
            outtextxy(static_cast<std::int16_t>(lx + dx), static_cast<std::int16_t>(ly + dy), letter);
}

// Where the letter's ink lies when drawn at the origin.
Box measure_letter(std::int16_t charsize, int weight) {
    cleardevice();
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, charsize);
    bold_letter(0, 0, weight, face_colour);
    return ink_box();
}

void draw_icon(int size) {
    const int weight = std::max(1, (size + 24) / 36);
    const int relief = std::max(1, size / 64);
    const int room = size * 5 / 8;
    std::int16_t charsize = 10;
    Box glyph = measure_letter(charsize, weight);
    while (charsize > 1 && (glyph.width() > room || glyph.height() > room)) glyph = measure_letter(--charsize, weight);

    cleardevice();
    // The button's three-pixel ring lies outside its face.
    const auto last = static_cast<std::int16_t>(size - 4);
    button(3, 3, last, last, 15, 8, 7);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, charsize);
    // The letter's ink centred on the face, standing out as the button does:
    // light from the top left.
    const int lx = (size - glyph.width()) / 2 - glyph.left;
    const int ly = (size - glyph.height()) / 2 - glyph.top;
    bold_letter(lx - relief, ly - relief, weight, 15);
    bold_letter(lx + relief, ly + relief, weight, 8);
    bold_letter(lx, ly, weight, face_colour);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SIZE OUT.png\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    const int largest = 2 * platform::screen_height;
    if (size < 16 || size > largest || (size > platform::screen_height && size % 2 != 0)) {
        std::fprintf(stderr, "%s: the size must be 16 ... %d, and even above %d\n", argv[0], largest,
                     platform::screen_height);
        return 2;
    }
    const int scale = size > platform::screen_height ? 2 : 1;
    const int drawn = size / scale;
    headless::HeadlessHost host;
    platform::install_host(&host);
    platform::reset();
    init_graph();
    draw_icon(drawn);
    if (!platform::write_png(argv[2], 0, 0, drawn, drawn, scale)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
