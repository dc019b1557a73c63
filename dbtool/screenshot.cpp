// Screenshots back into colour indices, through libpng, which may allocate
// no more than a screenshot of the screen needs: a hostile file is refused
// before it costs memory.
#include "dbtool/screenshot.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "platform/exchange.h"

namespace glyvanta::dbtool {

namespace {

// The most that one chunk of a screenshot may hold besides its picture data:
// the picture itself, decoded.  Larger chunks (text, profiles, unknown ones)
// are refused before libpng allocates room for them.
constexpr png_alloc_size_t largest_chunk = static_cast<png_alloc_size_t>(platform::screen_width) *
                                           platform::screen_height * 4;
// The most ancillary chunks libpng keeps.
constexpr png_uint_32 most_chunks = 64;

// The first chunk of `file`, up to its IEND, that claims more than
// `largest_chunk` and is no picture data, told by the chunk headers alone
// ("the tEXt chunk claims 2147483647 bytes"), or "" when there is none.  Such
// a file never reaches libpng, some versions of which start to read a chunk
// (and allocate for it) before they weigh its length.  Headers that are no
// PNG's end the scan, for libpng to report; the file is left at its start.
std::string oversized_chunk(std::FILE* file) {
    std::string found;
    unsigned char bytes[8];
    if (std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes)
        while (std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes) {
            const std::uint32_t length = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                                         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
            const std::string type(reinterpret_cast<const char*>(bytes + 4), 4);
            if (!std::all_of(type.begin(), type.end(), [](unsigned char c) { return std::isalpha(c) != 0; }) ||
                type == "IEND")
                break;
            if (type != "IDAT" && length > largest_chunk) {
                found = "the " + type + " chunk claims " + std::to_string(length) + " bytes";
                break;
            }
            // The chunk's data and its check sum.
            if (length > std::numeric_limits<long>::max() - 4 || std::fseek(file, long{4} + length, SEEK_CUR) != 0)
                break;
        }
    std::rewind(file);
    return found;
}

// libpng's errors end the read with their message; its warnings are dropped.
struct ReadState {
    std::jmp_buf jump;
    char message[200] = "";
};

void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Decodes the 640 x 480 picture of `file` as RGB into `rgb`; an error's
// message goes into `state.message`.  No object with a destructor lives in
// this function: libpng's errors jump out of it.
bool decode(std::FILE* file, ReadState& state, png_byte* rgb, png_uint_32& width, png_uint_32& height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (!png) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (setjmp(state.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (!info) png_error(png, "out of memory");
    // A picture larger than the screen is refused at its header; a chunk
    // larger than a screenshot needs, before it is read.
    png_set_user_limits(png, platform::screen_width, platform::screen_height);
    png_set_chunk_malloc_max(png, largest_chunk);
    png_set_chunk_cache_max(png, most_chunks);
    // The bounds are "benign" errors to libpng, which by default warns and
    // goes on to allocate all the same: here they end the read.
    png_set_benign_errors(png, 0);
    png_init_io(png, file);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (width != static_cast<png_uint_32>(platform::screen_width) ||
        height != static_cast<png_uint_32>(platform::screen_height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Every format as 8-bit RGB.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != 3u * platform::screen_width) png_error(png, "unexpected pixel format");
    png_bytep rows[platform::screen_height];
    for (int y = 0; y < platform::screen_height; ++y)
        rows[y] = rgb + 3 * static_cast<std::size_t>(y) * platform::screen_width;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The refusal of a chunk larger than a screenshot needs, with what tells it.
std::string chunk_refused(const std::string& path, const std::string& detail) {
    return path + ": refused: a chunk of the PNG file is larger than a 640 x 480 screenshot needs (" + detail + ")";
}

}  // namespace

ScreenshotLoad load_screenshot(const std::string& path) {
    ScreenshotLoad load;
    // A FIFO would keep the read waiting for a writer, perhaps for ever.
    std::error_code error;
    const auto type = std::filesystem::status(path, error).type();
    if (type == std::filesystem::file_type::fifo) {
        load.error = path +
                     ": a FIFO or a pipe, which may wait for ever for a writer; give rank the picture file itself";
        return load;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        load.error = path + ": " + std::strerror(errno);
        return load;
    }
    const std::string oversized = oversized_chunk(file);
    if (!oversized.empty()) {
        std::fclose(file);
        load.error = chunk_refused(path, oversized);
        return load;
    }
    std::vector<png_byte> rgb(3 * static_cast<std::size_t>(platform::screen_width) * platform::screen_height);
    ReadState state;
    png_uint_32 width = 0, height = 0;
    const bool decoded = decode(file, state, rgb.data(), width, height);
    std::fclose(file);
    if (!decoded) {
        if (std::strstr(state.message, "user limit"))
            load.error = path + ": the picture is larger than 640 x 480 pixels (" + state.message + ")";
        else if (std::strstr(state.message, "too large") || std::strstr(state.message, "exceeds"))
            load.error = chunk_refused(path, state.message);
        else if (state.message[0] != 0)
            load.error = path + ": not a readable PNG file (" + state.message + ")";
        else
            load.error = path + ": the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels, not 640 x 480";
        return load;
    }
    return load_screenshot_pixels(rgb.data(), 3);
}

}  // namespace glyvanta::dbtool
