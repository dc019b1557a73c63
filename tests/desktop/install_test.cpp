// Installing: the program, its desktop entry and the icons it draws itself
// land in the standard folders under the prefix chosen at install time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <vector>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_work_dir.h"
#include "tests/window/x_harness.h"

namespace glyvanta {
namespace {

#if defined(__linux__) && defined(GLYVANTA_WINDOW_BINARY)

using test_support::file_text;

class Install : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string command = "'" GLYVANTA_CMAKE "' --install '" GLYVANTA_BUILD_DIR "' --prefix '" +
                                    prefix_.string() + "' > '" + (work_.path() / "install.log").string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << file_text(work_.path() / "install.log");
    }

    test_support::TempWorkDir work_;
    // A blank in the prefix, as in a home folder's "My Programs".
    const std::filesystem::path prefix_ = work_.path() / "my programs";
};

TEST_F(Install, TheDesktopEntryStartsTheInstalledProgramInTheHomeFolder) {
    const std::filesystem::path program = prefix_ / "bin" / "glyvanta";
    ASSERT_TRUE(std::filesystem::exists(program));
    EXPECT_NE(std::filesystem::status(program).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);

    const std::string entry = file_text(prefix_ / "share" / "applications" / GLYVANTA_APP_ID ".desktop");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    for (const std::string& line : std::vector<std::string>{"Type=Application", "Name=GLYVANTA", "Icon=glyvanta",
                                                            "Terminal=false", "Categories=Education;Graphics;",
                                                            "Exec=sh -c \"cd ~ && exec '" + program.string() + "'\"",
                                                            "TryExec=" + program.string()})
        EXPECT_NE(entry.find("\n" + line + "\n"), std::string::npos) << "no line " << line << " in\n" << entry;
}

TEST_F(Install, TheIconsAreBevelledButtonsOfEverySize) {
    for (int size : {32, 48, 64, 128}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const auto icon = window_test::read_png(prefix_ / "share" / "icons" / "hicolor" / folder / "apps" /
                                                "glyvanta.png");
        ASSERT_TRUE(icon) << folder;
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
        // The raised ring (white, dark grey), the face (light grey) and the blue G.
        for (int colour : {15, 8, 7, 1}) {
            const platform::Rgb rgb = platform::vga_palette[colour];
            EXPECT_NE(std::count(icon->pixels.begin(), icon->pixels.end(), rgb), 0)
                << folder << " has no pixel of colour " << colour;
        }
        // Light from the top left: the top left corner white, the bottom right dark grey.
        EXPECT_EQ(icon->at(1, 1), platform::vga_palette[15]) << folder;
        EXPECT_EQ(icon->at(size - 2, size - 2), platform::vga_palette[8]) << folder;
    }
    EXPECT_TRUE(std::filesystem::exists(prefix_ / "share" / "pixmaps" / "glyvanta.png"));
}

#endif

}  // namespace
}  // namespace glyvanta
