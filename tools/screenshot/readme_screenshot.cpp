// Makes the README's picture of the workbench with the headless host: an L
// taught and drawn again, and the result of Recognize standing in the
// result window.  Usage: glyvanta_readme_screenshot OUT.png
#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/headless/headless_host.h"
#include "tests/support/temp_work_dir.h"

using glyvanta::headless::HeadlessHost;
using glyvanta::test_support::TempWorkDir;

namespace {

// An L painted with the left button from the top of its stem.
void paint_l(HeadlessHost& host, int left, int top) {
    constexpr std::uint16_t held = glyvanta::platform::mouse_left_button;
    host.then_pointer(left, top, held)
        .then_glide(left, top + 90, 300, held)
        .then_glide(left + 70, top + 90, 300, held)
        .then_pointer(left + 70, top + 90, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    // The working directory changes below: hold the picture's path absolute.
    const std::string out = std::filesystem::absolute(argv[1]).string();
    TempWorkDir work;
    bool written = false;
    HeadlessHost host;
    host.then_key(13).then_wait(15000);
    host.then_click(300, 200).then_wait(1000);
    host.then_click(530, 364).then_wait(300).then_key('L').then_wait(7000);
    paint_l(host, 455, 110);
    host.then_click(530, 364).then_wait(3500);
    paint_l(host, 125, 110);
    host.then_click(530, 394).then_wait(3300);
    host.then_do([&](HeadlessHost&) { written = glyvanta::platform::write_png(out.c_str()); });
    host.then_close();
    host.run_program();
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
