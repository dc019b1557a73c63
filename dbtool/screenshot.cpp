// Screenshots back into colour indices, through libpng's simplified reader.
#include "dbtool/screenshot.h"

#include <png.h>

#include <vector>

#include "platform/exchange.h"
#include "platform/platform.h"

namespace glyvanta::dbtool {

namespace {

int palette_index(const png_byte* rgb, bool& matched) {
    const platform::Rgb colour{rgb[0], rgb[1], rgb[2]};
    for (int index = 0; index < platform::colour_count; ++index)
        if (platform::vga_palette[index] == colour) {
            matched = true;
            return index;
        }
    matched = false;
    return 0;
}

}  // namespace

ScreenshotLoad load_screenshot(const std::string& path) {
    ScreenshotLoad load;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        load.error = path + ": not a readable PNG file (" + image.message + ")";
        png_image_free(&image);
        return load;
    }
    if (image.width != platform::screen_width || image.height != platform::screen_height) {
        load.error = path + ": the picture is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                     " pixels, not 640 x 480";
        png_image_free(&image);
        return load;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        load.error = path + ": the PNG file cannot be decoded (" + image.message + ")";
        png_image_free(&image);
        return load;
    }
    for (int y = 0; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x) {
            bool matched = false;
            const int index = palette_index(&rgb[3 * (static_cast<std::size_t>(y) * platform::screen_width + x)], matched);
            if (!matched) ++load.unmatched;
            putpixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(index));
        }
    return load;
}

}  // namespace glyvanta::dbtool
