// The opening and closing screens: dot fields, the sliding title, the
// farewell box, and a prompt that blinks until a key is waiting.
#include "shell/shell.h"

#include "common/state.h"
#include "platform/platform.h"

namespace glyvanta {

namespace {

// The product name in two rows, GLY and VANTA, each split into the letters
// at even and at odd positions.  A blank is narrower than these letters, so
// doubled blanks here and there make each pair interlock without touching
// at its final place.
constexpr const char* row1_even = "G  Y ";
constexpr const char* row1_odd = "  L ";
constexpr const char* row2_even = "V N  A";
constexpr const char* row2_odd = "A  T";

// The team, made up.
constexpr const char* first_member = "Mira Example";
constexpr const char* second_member = "Tarun Sample";
constexpr const char* first_contact = "Mira Example          mail to--> mira.example@example.org ";
constexpr const char* second_contact = "Tarun Sample          mail to--> tarun.sample@example.org ";

// 0 … n − 1 from the program's generator.
std::int16_t random_below(std::int32_t n) { return static_cast<std::int16_t>(rand() * n / 32768); }

// 201 dots, each at a y and then an x from the generator, in the colour in
// force.  The x range reaches past the right edge, where dots are clipped.
void dot_field() {
    for (std::int16_t dot = 0; dot <= 200; ++dot) {
        const std::int16_t dot_y = random_below(450);
        const std::int16_t dot_x = random_below(700);
        outtextxy(dot_x, dot_y, ".");
    }
}

// The title with the even letters `even_x` and the odd ones `odd_x` from
// their places' reference.
void write_title(std::int16_t even_x, std::int16_t odd_x) {
    outtextxy(static_cast<std::int16_t>(even_x - 50), 100, row1_even);
    outtextxy(static_cast<std::int16_t>(odd_x - 55), 100, row1_odd);
    outtextxy(static_cast<std::int16_t>(even_x + 50), 180, row2_even);
    outtextxy(static_cast<std::int16_t>(odd_x + 75), 180, row2_odd);
}

// Blinks `prompt` at the bottom of the screen, a half second in `colour` and
// a half second erased, for as long as no key is waiting.
void blink_until_key(const char* prompt, std::int16_t colour) {
    while (!kbhit()) {
        setcolor(colour);
        outtextxy(215, 460, prompt);
        delay(500);
        setcolor(0);
        outtextxy(215, 460, prompt);
        delay(500);
    }
}

}  // namespace

std::int16_t splash_screen() {
    announce_screen("Opening screen");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(5);
    flushall();
    dot_field();

    // The two halves of each row slide towards each other; every frame but
    // the last is erased again in colour 0.
    for (std::int16_t even_x = 0, odd_x = 400; even_x <= 200; even_x += 2, odd_x -= 2) {
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, 6);
        setcolor(9);
        write_title(even_x, odd_x);
        setcolor(0);
        delay(100);
        if (even_x == 200)
            delay(1000);
        else
            write_title(even_x, odd_x);
    }

    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    setcolor(14);
    delay(100);
    // The screens' texts are kept as they have always stood, "fullfillment"
    // and all.
    outtextxy(180, 300, " as MAJOR PROJECT");
    delay(1000);
    outtextxy(50, 350, " in partial fullfillment of B.Tech 8th Semester");
    delay(1000);

    settextstyle(TRIPLEX_SCR_FONT, HORIZ_DIR, 1);
    setcolor(12);
    outtextxy(260, 400, "Submitted by:");
    outtextxy(10, 430, first_member);
    outtextxy(450, 430, second_member);

    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(1);
    dot_field();
    delay(1000);

    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    const char* prompt = "Press 'ENTER' to continue";
    blink_until_key(prompt, 14);
    setcolor(10);
    outtextxy(215, 460, prompt);
    // The console hands its input over a line at a time: this returns on
    // Enter, and the key that stopped the blinking is part of that line.
    glyvanta::fgetc(stdin);
    glyvanta::fflush(stdin);
    flushall();
    cleardevice();
    return 0;
}

std::int16_t end_screen() {
    announce_screen("Closing screen");
    hide_mouse();
    cleardevice();
    setbkcolor(0);
    for (std::int16_t dot = 0; dot < 1000; ++dot) {
        const auto colour = static_cast<std::int16_t>(random_below(getmaxcolor() - 1) + 1);
        const std::int16_t pixel_y = random_below(getmaxy());
        const std::int16_t pixel_x = random_below(getmaxx());
        putpixel(pixel_x, pixel_y, colour);
    }

    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    setcolor(9);
    delay(100);
    outtextxy(static_cast<std::int16_t>(getmaxx() / 2 - 150), static_cast<std::int16_t>(getmaxy() / 2 - 100),
              "THATS ALL FOLKS ");
    outtextxy(static_cast<std::int16_t>(getmaxx() / 2 - 225), static_cast<std::int16_t>(getmaxy() / 2),
              "THANKS FOR USING SOFTWARE ");

    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    setcolor(14);
    // In the line style the menu's frame left in force.
    rectangle(5, 335, 630, 450);
    setcolor(14);
    outtextxy(10, 350, "FOR MORE INFORMATION CONTACT");
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    setcolor(10);
    outtextxy(10, 380, first_contact);
    outtextxy(10, 400, second_contact);
    delay(1000);

    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    blink_until_key("Press any key to exit", 5);
    // The key stays in the keyboard buffer for whoever reads next.
    cleardevice();
    return 0;
}

}  // namespace glyvanta
