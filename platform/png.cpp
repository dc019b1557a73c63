// The framebuffer, or a rectangle of it, as a PNG file, mapped through the
// palette and the background colour.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/exchange.h"

namespace glyvanta::platform {

namespace {

// libpng's errors and warnings are never printed: a failed write is the
// caller's to report, in its own words.  The error keeps errno as the
// failed write left it (the disk full, say) for the caller.
void on_error(png_structp png, png_const_charp) {
    *static_cast<volatile int*>(png_get_error_ptr(png)) = errno;
    png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

// Writes a `width` × `height` picture whose pixel (x, y) shows colour(x, y).
template <typename Colour>
bool write_rgb_png(const char* path, int width, int height, Colour colour) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    // Volatile: set after the setjmp below and read after its longjmp.
    volatile int write_error = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, const_cast<int*>(&write_error), on_error,
                                              on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        errno = write_error;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

bool write_png(const char* path, int left, int top, int width, int height, int scale) {
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > screen_width ||
        top + height > screen_height || scale < 1 || scale > 8)
        return false;
    const std::uint8_t* pixels = framebuffer();
    return write_rgb_png(path, width * scale, height * scale, [&](int x, int y) {
        return shown_colour(pixels[(top + y / scale) * screen_width + left + x / scale]);
    });
}

bool write_png(const char* path, const std::uint8_t* indices, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    return write_rgb_png(path, width, height, [&](int x, int y) {
        return vga_palette[indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] & 15];
    });
}

bool write_png(const char* path) { return write_png(path, 0, 0, screen_width, screen_height); }

}  // namespace glyvanta::platform
