// Console and timing services: the keyboard's type-ahead buffer, the
// line-buffered standard input built from it, pauses, the program's own
// random generator, console text and program exit.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/exchange.h"
#include "platform/host.h"
#include "platform/parts.h"
#include "platform/pc_keys.h"
#include "platform/platform.h"

namespace glyvanta {

namespace {

constexpr std::size_t console_line_capacity = 127;

using platform::KeyCode;

struct Console {
    std::deque<KeyCode> type_ahead;
    // getch hands an extended key over as 0 and then its scan code.
    int pending_scan = -1;
    // What standard input still holds of the line last completed.
    std::string line;
    std::size_t line_pos = 0;
    std::uint32_t next = 1;
    platform::Host* host = nullptr;
};

Console& console() {
    static Console the_console;
    return the_console;
}

bool key_ready() { return console().pending_scan >= 0 || !console().type_ahead.empty(); }

// Waits until the type-ahead buffer holds a key and takes it.
KeyCode take_key() {
    auto& c = console();
    if (c.type_ahead.empty()) {
        for (;;) {
            platform::host().pump();
            if (!c.type_ahead.empty()) break;
            platform::host().key_wait(true);
            platform::host().wait_input(50);
        }
        platform::host().key_wait(false);
    }
    KeyCode key = c.type_ahead.front();
    c.type_ahead.pop_front();
    return key;
}

// Builds the next console line from the type-ahead buffer, as the console
// edits it: printable keys go in, Backspace takes the last one out,
// extended keys are ignored, and Enter completes the line.
void read_console_line() {
    auto& c = console();
    const std::uint8_t enter = platform::key_code(platform::Key::enter).ascii;
    const std::uint8_t backspace = platform::key_code(platform::Key::backspace).ascii;
    std::string line;
    for (;;) {
        KeyCode key = take_key();
        if (key.ascii == enter) break;
        if (key.ascii == backspace) {
            if (!line.empty()) line.pop_back();
            continue;
        }
        if (key.ascii == 0) continue;
        if (line.size() < console_line_capacity) line.push_back(static_cast<char>(key.ascii));
    }
    line.push_back('\n');
    c.line = line;
    c.line_pos = 0;
}

void discard_console_line() {
    console().line.clear();
    console().line_pos = 0;
}

}  // namespace

namespace platform {

void install_host(Host* host) { console().host = host; }

Host& host() { return *console().host; }

bool host_installed() { return console().host != nullptr; }

bool push_key(std::uint8_t ascii, std::uint8_t scan) {
    auto& c = console();
    if (c.type_ahead.size() >= platform::type_ahead_size) return false;
    c.type_ahead.push_back(KeyCode{ascii, scan});
    return true;
}

int keys_waiting() { return static_cast<int>(console().type_ahead.size()); }

}  // namespace platform

void platform::detail::reset_console() {
    auto& c = console();
    c.type_ahead.clear();
    c.pending_scan = -1;
    discard_console_line();
    c.next = 1;
}

void delay(std::uint16_t milliseconds) { platform::host().pause(milliseconds); }

void end_if_quit_asked() {
    if (console().host) platform::host().end_if_quit_asked();
}

void file_opening(const char* name, bool appending) {
    if (console().host) platform::host().file_opening(name, appending);
}

void file_closed() {
    if (console().host) platform::host().file_closed();
}

int kbhit() {
    platform::host().pump();
    const bool ready = key_ready();
    platform::host().key_wait(!ready);
    return ready ? 1 : 0;
}

void announce_screen(const char* name) {
    if (console().host && name) platform::host().announce(name, true);
}

void announce(const char* text) {
    if (console().host && text) platform::host().announce(text, false);
}

int getch() {
    auto& c = console();
    if (c.pending_scan >= 0) {
        int scan = c.pending_scan;
        c.pending_scan = -1;
        return scan;
    }
    if (!platform::graphics_active() && c.type_ahead.empty()) {
        // No display, so no window keyboard: the key comes from the terminal.
        int key = platform::host().console_read_key();
        return key < 0 ? 0 : key;
    }
    KeyCode key = take_key();
    if (key.ascii == 0) c.pending_scan = key.scan;
    return key.ascii;
}

// The C standard's sample generator, never seeded: the same values 0 … 32767
// on every machine.
int rand() {
    auto& c = console();
    c.next = c.next * 1103515245u + 12345u;
    return static_cast<int>((c.next / 65536u) % 32768u);
}

int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        return length;
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    platform::host().console_write(std::string_view(text.data(), static_cast<std::size_t>(length)));
    return length;
}

void exit(int status) {
    std::fflush(nullptr);
    platform::host().end_program(status);
    std::abort();
}

int fgetc(std::FILE* stream) {
    if (stream != stdin) return std::fgetc(stream);
    auto& c = console();
    if (c.line_pos >= c.line.size()) read_console_line();
    return static_cast<unsigned char>(c.line[c.line_pos++]);
}

int fflush(std::FILE* stream) {
    if (stream == stdin) {
        discard_console_line();
        return 0;
    }
    return std::fflush(stream);
}

int flushall() {
    // Input streams lose what they buffer; output streams are written out.
    discard_console_line();
    std::fflush(nullptr);
    return 0;
}

}  // namespace glyvanta
