// Writes the web page's app manifest: GLYVANTA's name, how it opens, its two
// icons (drawn by glyvanta_make_icon), and its colours from the program's
// palette: the screen's black for the background, the blue of the icon's
// letter for the window's frame.
//
//   glyvanta_make_web_manifest OUT.webmanifest
#include <cstdio>

#include "platform/machine.h"

namespace {

constexpr int background = 0;
constexpr int theme = 1;

void hex(char (&out)[8], glyvanta::platform::Rgb c) { std::snprintf(out, sizeof out, "#%02x%02x%02x", c.r, c.g, c.b); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.webmanifest\n", argv[0]);
        return 2;
    }
    char back[8], frame[8];
    hex(back, glyvanta::platform::vga_palette[background]);
    hex(frame, glyvanta::platform::vga_palette[theme]);
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "{\n"
                 "  \"name\": \"GLYVANTA\",\n"
                 "  \"short_name\": \"GLYVANTA\",\n"
                 "  \"description\": \"Teach it hand-drawn letters and digits, and it recognises them again.\",\n"
                 "  \"start_url\": \"./\",\n"
                 "  \"scope\": \"./\",\n"
                 "  \"display\": \"standalone\",\n"
                 "  \"background_color\": \"%s\",\n"
                 "  \"theme_color\": \"%s\",\n"
                 "  \"icons\": [\n"
                 "    { \"src\": \"icon-192.png\", \"sizes\": \"192x192\", \"type\": \"image/png\" },\n"
                 "    { \"src\": \"icon-512.png\", \"sizes\": \"512x512\", \"type\": \"image/png\" }\n"
                 "  ]\n"
                 "}\n",
                 back, frame);
    return std::fclose(out) == 0 ? 0 : 1;
}
