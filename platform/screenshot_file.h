// Screenshots of the window: the framebuffer through the palette, without
// the pointer, as GLYVANTA-0001.png, GLYVANTA-0002.png, ... in a directory.
#pragma once

#include <filesystem>

namespace glyvanta::platform {

// The name of screenshot number `number`: GLYVANTA-0001.png for 1.
std::filesystem::path screenshot_name(unsigned number);

// Saves the screen as the first screenshot name in `directory` that no file
// holds yet; never overwrites a file.  Returns the path written, or an empty
// path when nothing could be written.
std::filesystem::path save_screenshot(const std::filesystem::path& directory);

}  // namespace glyvanta::platform
