// The framebuffer, or a rectangle of it, as a PNG file, mapped through the
// palette and the background colour.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/exchange.h"

namespace glyvanta::platform {

bool write_png(const char* path, int left, int top, int width, int height, int scale) {
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > screen_width ||
        top + height > screen_height || scale < 1 || scale > 8)
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(width) * scale * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width * scale), static_cast<png_uint_32>(height * scale), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::uint8_t* pixels = framebuffer();
    for (int y = top; y < top + height; ++y) {
        for (int x = 0; x < width * scale; ++x) {
            Rgb c = shown_colour(pixels[y * screen_width + left + x / scale]);
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
        for (int k = 0; k < scale; ++k) png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool write_png(const char* path) { return write_png(path, 0, 0, screen_width, screen_height); }

}  // namespace glyvanta::platform
