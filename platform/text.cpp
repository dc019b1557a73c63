// Text on the graphics surface (placeholder until the font renderer lands).
#include "platform/platform.h"
#include "platform/surface.h"

namespace glyvanta {

using platform::detail::surface;

void settextstyle(std::int16_t font, std::int16_t direction, std::int16_t charsize) {
    surface().font = font;
    surface().direction = direction;
    surface().char_size = charsize;
}

void outtextxy(std::int16_t, std::int16_t, const char*) { platform::detail::touch(); }
std::int16_t textwidth(const char*) { return 0; }
std::int16_t textheight(const char*) { return 0; }

namespace platform::detail {
void reset_text() {}
}  // namespace platform::detail

}  // namespace glyvanta
