// The first Teach press's question: which character is to be taught.
#include <cstdio>

#include "recog/recog.h"
#include "shell/shell.h"

namespace glyvanta {

namespace {

constexpr std::int16_t prompt_colour = 12;
constexpr std::int16_t window_grey = 7;
constexpr std::uint16_t blink_ms = 250;
constexpr std::uint16_t echo_ms = 1000;

bool accepted(char key) {
    const signed char code = static_cast<signed char>(key);
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9');
}

}  // namespace

std::int16_t get_char() {
    settextstyle(TRIPLEX_SCR_FONT, HORIZ_DIR, 1);
    setcolor(prompt_colour);
    // Empties the console's line, not the type-ahead buffer: a key typed
    // before the prompt answers it at once.
    flushall();
    const Label prompt = teach_prompt();
    outtextxy(prompt.x, prompt.y, prompt.text);

    const Label cursor = teach_cursor();
    while (!kbhit()) {
        setcolor(prompt_colour);
        outtextxy(cursor.x, cursor.y, cursor.text);
        delay(blink_ms);
        setcolor(window_grey);
        outtextxy(cursor.x, cursor.y, cursor.text);
        delay(blink_ms);
    }

    teached_char = static_cast<char>(getch());
    char echo[2];
    std::snprintf(echo, sizeof echo, "%c", teached_char);
    setcolor(prompt_colour);
    outtextxy(cursor.x, cursor.y, echo);
    delay(echo_ms);

    return accepted(teached_char) ? 0 : 1;
}

}  // namespace glyvanta
