// The message windows: one or two lines of light red text, each held for a
// fixed pause, then the result or the message window wiped or left standing,
// as the kind of message says.
#include <string>
#include <string_view>

#include "common/state.h"
#include "recog/recog.h"

namespace glyvanta {

namespace {

enum class Wipe { nothing, result_window, message_window };

struct Kind {
    std::uint16_t delay1;
    std::uint16_t delay2;
    bool same_line;  // the second line follows on the first line's row
    std::int16_t shift_y;
    Wipe wipe;
};

// Indexed by the kind: notice, result_char, result_percent, store_done, teach_prompt.
constexpr Kind kinds[] = {
    {500, 2000, false, 25, Wipe::message_window}, {500, 1500, true, 0, Wipe::nothing},
    {500, 2000, true, 0, Wipe::result_window},    {0, 3000, false, 25, Wipe::result_window},
    {1000, 1000, false, 22, Wipe::nothing},
};

// The message's lines as one sentence for the screen reader, each without
// the blanks at its ends.
void announce_lines(const char* msg1, const char* msg2) {
    std::string words;
    for (const char* line : {msg1, msg2}) {
        if (line == nullptr) continue;
        std::string_view text = line;
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        if (text.empty()) continue;
        if (!words.empty()) words += ' ';
        words += text;
    }
    if (!words.empty()) announce(words.c_str());
}

}  // namespace

std::int16_t display_message(std::int16_t xx, std::int16_t yy, const char* msg1, const char* msg2, std::int16_t flag) {
    std::uint16_t delay1 = 0;
    std::uint16_t delay2 = 0;
    std::int16_t shift_x = 0;
    std::int16_t shift_y = 25;
    Wipe wipe = Wipe::nothing;
    // Any other kind writes its lines without pauses and wipes nothing.
    if (flag >= msg_notice && flag <= msg_teach_prompt) {
        const Kind& kind = kinds[flag];
        delay1 = kind.delay1;
        delay2 = kind.delay2;
        if (kind.same_line) shift_x = static_cast<std::int16_t>(half_x() - 25);
        shift_y = kind.shift_y;
        wipe = kind.wipe;
    }

    announce_lines(msg1, msg2);
    settextstyle(COMPLEX_FONT, HORIZ_DIR, 1);
    setcolor(message_colour);
    if (msg1 != nullptr) {
        outtextxy(xx, yy, msg1);
        delay(delay1);
    }
    if (msg2 != nullptr) {
        outtextxy(static_cast<std::int16_t>(xx + shift_x), static_cast<std::int16_t>(yy + shift_y), msg2);
        delay(delay2);
    }
    if (wipe == Wipe::result_window) draw_panel_look(result_window());
    if (wipe == Wipe::message_window) draw_panel_look(message_window());
    return 0;
}

}  // namespace glyvanta
