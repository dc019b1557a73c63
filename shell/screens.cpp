// The opening and closing screens (placeholder until the real ones land).
#include "shell/shell.h"

namespace glyvanta {

std::int16_t splash_screen() {
    flushall();
    glyvanta::fgetc(stdin);
    glyvanta::fflush(stdin);
    flushall();
    cleardevice();
    return 0;
}

std::int16_t end_screen() {
    hide_mouse();
    cleardevice();
    setbkcolor(0);
    while (!kbhit()) delay(500);
    cleardevice();
    return 0;
}

}  // namespace glyvanta
