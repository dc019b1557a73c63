// GLYVANTA on the desktop: the program in its window.
#include <SDL.h>

#include <cstdio>

#include "hosts/window/window_host.h"
#include "shell/shell.h"

int main(int, char*[]) {
    glyvanta::window::WindowHost host;
    glyvanta::platform::install_host(&host);
    glyvanta::main();
    std::fflush(nullptr);
    return 0;
}
