// The first Teach press's question: which character is to be taught.
#include <cstdio>

#include "common/state.h"
#include "recog/database.h"
#include "recog/recog.h"
#include "recog/state.h"

namespace glyvanta {

namespace {

constexpr std::uint16_t blink_ms = 250;
constexpr std::uint16_t echo_ms = 1000;

}  // namespace

std::int16_t get_char() {
    settextstyle(TRIPLEX_SCR_FONT, HORIZ_DIR, 1);
    setcolor(message_colour);
    // Empties the console's line, not the type-ahead buffer: a key typed
    // before the prompt answers it at once.
    flushall();
    const Label prompt = teach_prompt();
    outtextxy(prompt.x, prompt.y, prompt.text);
    announce(prompt.text);

    const Label cursor = teach_cursor();
    while (!kbhit()) {
        setcolor(message_colour);
        outtextxy(cursor.x, cursor.y, cursor.text);
        delay(blink_ms);
        setcolor(area_colour);
        outtextxy(cursor.x, cursor.y, cursor.text);
        delay(blink_ms);
    }

    teached_char = static_cast<char>(getch());
    char echo[2];
    std::snprintf(echo, sizeof echo, "%c", teached_char);
    setcolor(message_colour);
    outtextxy(cursor.x, cursor.y, echo);
    delay(echo_ms);

    return is_letter_or_digit(static_cast<unsigned char>(teached_char)) ? 0 : 1;
}

}  // namespace glyvanta
