/*
 * Converts between PNG files and unpadded RGB bytes through libpng's simplified API; pixel (x, y)
 * starts at 3 * (y * width + x).
 */
#include "tests/support/png_file.h"

#include <png.h>

namespace glyvanta::test_support {

bool read_png_rgb(const std::filesystem::path& path, std::vector<std::uint8_t>& rgb, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return false;
    // Must follow the header read, which sets the file's own format, and precede PNG_IMAGE_SIZE,
    // which depends on it: a 2 x 2 picture then takes 12 bytes.
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// `rgb` must hold at least 3 * width * height bytes.
bool write_png_rgb(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgb, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.string().c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace glyvanta::test_support
