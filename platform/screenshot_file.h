// Screenshots of the screen: the framebuffer through the palette, without
// the pointer, as GLYVANTA-0001.png, GLYVANTA-0002.png, ... in a directory.
#pragma once

#include <cstdio>
#include <filesystem>

namespace glyvanta::platform {

// The name of screenshot number `number`: GLYVANTA-0001.png for 1.
inline std::filesystem::path screenshot_name(unsigned number) {
    char name[32];
    std::snprintf(name, sizeof name, "GLYVANTA-%04u.png", number);
    return name;
}

// Saves the screen as the first screenshot name in `directory` that no file
// holds yet; never overwrites a file.  Returns the path written, or an empty
// path when nothing could be written.
std::filesystem::path save_screenshot(const std::filesystem::path& directory);

}  // namespace glyvanta::platform
