// Placeholder entry until the window host lands.
#include <SDL.h>

#include <cstdio>

int main(int, char**) {
    std::puts("GLYVANTA: the window host is not built yet");
    return 0;
}
