// Numbered screenshots that never overwrite a file.
#include "platform/screenshot_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/exchange.h"

namespace glyvanta::platform {

std::filesystem::path save_screenshot(const std::filesystem::path& directory) {
    for (unsigned number = 1; number != 0; ++number) {
        const std::filesystem::path path = directory / screenshot_name(number);
        std::error_code error;
        if (std::filesystem::exists(path, error)) continue;
        if (error) return {};
        // Created exclusively, so a file that appeared meanwhile is left alone.
        std::FILE* claim = std::fopen(path.string().c_str(), "wbx");
        if (!claim) {
            if (errno == EEXIST) continue;
            return {};
        }
        std::fclose(claim);
        if (write_png(path.string().c_str())) return path;
        std::filesystem::remove(path, error);
        return {};
    }
    return {};
}

}  // namespace glyvanta::platform
