// The program's view of its platform: the graphics surface, the console and
// timing services, and the mouse driver interrupt.  Every screen of the
// program draws, waits and reads input through these operations only.
//
// The operations keep the names and argument orders of the classic PC
// graphics and console libraries the program was written against.  They live
// in namespace glyvanta, so inside the program an unqualified `rand`, `exit`,
// `printf`, `fgetc` or `fflush` means the program's own service here, never
// the C library's.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/machine.h"

#if defined(__GNUC__)
#define GLYVANTA_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define GLYVANTA_PRINTF_FORMAT
#endif

namespace glyvanta {

// ---- graphics surface ------------------------------------------------------

// initgraph's result codes (graphresult).
constexpr std::int16_t grOk = 0;
constexpr std::int16_t grNotDetected = -2;

// Line styles, fill styles, text directions and fonts used by the program.
constexpr std::int16_t SOLID_LINE = 0;
constexpr std::int16_t NORM_WIDTH = 1;
constexpr std::int16_t THICK_WIDTH = 3;
constexpr std::int16_t SOLID_FILL = 1;
constexpr std::int16_t HORIZ_DIR = 0;
constexpr std::int16_t DEFAULT_FONT = 0;
constexpr std::int16_t TRIPLEX_FONT = 1;
constexpr std::int16_t SANS_SERIF_FONT = 3;
constexpr std::int16_t TRIPLEX_SCR_FONT = 7;
constexpr std::int16_t COMPLEX_FONT = 8;

void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver);
std::int16_t graphresult();
const char* grapherrormsg(std::int16_t errorcode);
void closegraph();
void restorecrtmode();

std::int16_t getmaxx();
std::int16_t getmaxy();
std::int16_t getmaxcolor();

void setviewport(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom, std::int16_t clip);
void clearviewport();
void cleardevice();

void setcolor(std::int16_t color);
std::int16_t getcolor();
void setbkcolor(std::int16_t color);
std::int16_t getbkcolor();
void setlinestyle(std::int16_t linestyle, std::uint16_t upattern, std::int16_t thickness);
void setfillstyle(std::int16_t pattern, std::int16_t color);

void putpixel(std::int16_t x, std::int16_t y, std::int16_t color);
std::uint16_t getpixel(std::int16_t x, std::int16_t y);
void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void rectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
void circle(std::int16_t x, std::int16_t y, std::int16_t radius);
void bar(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
void fillellipse(std::int16_t x, std::int16_t y, std::int16_t xradius, std::int16_t yradius);

void settextstyle(std::int16_t font, std::int16_t direction, std::int16_t charsize);
void outtextxy(std::int16_t x, std::int16_t y, const char* textstring);
std::int16_t textwidth(const char* textstring);
std::int16_t textheight(const char* textstring);

// ---- console and timing services ------------------------------------------

void delay(std::uint16_t milliseconds);
int kbhit();
int getch();
// Between the blocks of file work, which may go on for long: when the user
// has asked the program to close (the window's close button, SIGINT,
// SIGTERM), it ends here with status 0, every stream written out, as it
// does in a pause.  Nothing where no host is installed.
void end_if_quit_asked();
// Says in words what the screen now shows, for a screen reader: the name
// of a screen as it appears, or the text of a message.  Nothing where the
// host reads nothing out; the picture never changes.
void announce_screen(const char* name);
void announce(const char* text);
// Before the program opens one of its data files and after it has closed one
// (or failed to open it): where the host keeps the files elsewhere, it brings
// the file up to date first and keeps what was appended afterwards.  Nothing
// where no host is installed.
void file_opening(const char* name, bool appending);
void file_closed();
int rand();
int printf(const char* format, ...) GLYVANTA_PRINTF_FORMAT;
[[noreturn]] void exit(int status);

// Standard input is the keyboard seen as a line-buffered console; any other
// stream is handed to the C library.  Call these qualified, as
// glyvanta::fgetc(stdin): a stream argument would otherwise also find the C
// library's functions of the same name.
int fgetc(std::FILE* stream);
int fflush(std::FILE* stream);
int flushall();

// ---- mouse driver interrupt -------------------------------------------------

struct WORDREGS {
    std::uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};

struct BYTEREGS {
    std::uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};

union REGS {
    WORDREGS x;
    BYTEREGS h;
};

// Raises software interrupt `intno` with the registers loaded from `inregs`
// and copies the registers as the handler left them into `outregs`.  Only
// the mouse driver's interrupt 0x33 is served.
int int86(int intno, REGS* inregs, REGS* outregs);

}  // namespace glyvanta
