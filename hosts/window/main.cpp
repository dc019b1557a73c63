// GLYVANTA on the desktop: the program in its window.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "hosts/window/window_host.h"
#include "shell/shell.h"

int main(int argc, char* argv[]) {
    // The program takes no arguments; only --version is answered, before any
    // window opens.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("glyvanta %s\n", GLYVANTA_VERSION);
        return 0;
    }
    glyvanta::window::WindowHost host;
    glyvanta::platform::install_host(&host);
    glyvanta::main();
    std::fflush(nullptr);
    return 0;
}
