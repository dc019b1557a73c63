// The program's entry and outer control: graphics up, the opening screen,
// the mouse check, the main menu until Exit, the closing screen, shutdown.
#include "shell/shell.h"

#include "common/state.h"
#include "platform/platform.h"
#include "recog/state.h"
#include "welcome/welcome.h"

namespace glyvanta {

void init_graph() {
    std::int16_t gdriver = 0;
    std::int16_t gmode = 0;
    initgraph(&gdriver, &gmode, "");
    std::int16_t errorcode = graphresult();
    if (errorcode != grOk) {
        printf("Graphics error: %s\n", grapherrormsg(errorcode));
        printf("Press any key to halt:");
        getch();
        exit(1);
    }
    max_x = getmaxx();
    max_y = getmaxy();
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
}

void reset_globals() {
    reset_workbench_state();
    reset_common_state();
}

void main() {
    std::int16_t flag = 1;
    std::int16_t prog_stat = 1;
    init_graph();
    splash_screen();
    std::int16_t state = init_mouse();
    if (state == 0) exit(1);
    restrict_mouse();
    while (flag == 1) {
        if (prog_stat == 1) prog_stat = screen1();
        if (prog_stat == 4) flag = 0;
    }
    end_screen();
    cleardevice();
    clearviewport();
    closegraph();
    restorecrtmode();
}

}  // namespace glyvanta
