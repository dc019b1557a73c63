/*
 * Writes text to standard output and blocks for one key on standard input, with separate Windows
 * and POSIX branches.
 */
#include "hosts/window/terminal_console.h"

#include <cstdio>

#if defined(_WIN32)
#include <conio.h>
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace glyvanta::window {

void terminal_write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int terminal_read_key() {
    std::fflush(stdout);
#if defined(_WIN32)
    if (_isatty(_fileno(stdin))) return _getch();
    const int c = std::fgetc(stdin);
    return c == EOF ? -1 : c;
#else
    unsigned char c = 0;
    termios saved;
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        // Without ICANON a key arrives before Enter; ISIG is left as it was, so Ctrl+C can still
        // interrupt.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    ssize_t n = 0;
    // A signal that interrupts the read is not the end of input, so the read starts again.
    do {
        n = read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // c is unsigned, so byte 0xFF gives 255 and stays distinct from -1.
    return n == 1 ? c : -1;
#endif
}

}  // namespace glyvanta::window
