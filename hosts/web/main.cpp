// GLYVANTA in the browser: the program on its page.
#include <cstdio>

#include "hosts/web/web_host.h"
#include "shell/shell.h"

int main() {
    static glyvanta::web::WebHost host;
    glyvanta::platform::install_host(&host);
    glyvanta::main();
    std::fflush(nullptr);
    host.end_program(0);
}
