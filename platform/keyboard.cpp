// Key codes as a PC keyboard hands them over, and typed text in code page 437.
#include "platform/keyboard.h"

#include "platform/exchange.h"
#include "platform/pc_keys.h"

namespace glyvanta::platform {

namespace {

// The Unicode characters of code page 437's codes 128 … 255, in order.
constexpr char16_t cp437_upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

// Decodes one UTF-8 sequence at `text[pos]`, advancing `pos`; returns
// 0xFFFFFFFF for a malformed sequence (one byte is skipped).
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    constexpr char32_t malformed = 0xFFFFFFFF;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(pos++);
    int extra = 0;
    char32_t value = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return malformed;
    }
    for (int k = 0; k < extra; ++k) {
        if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80) return malformed;
        value = (value << 6) | (byte(pos++) & 0x3F);
    }
    return value;
}

}  // namespace

KeyCode key_code(Key key) {
    for (const PcKey& entry : pc_keys)
        if (entry.key == key) return entry.code;
    return {0, 0};
}

std::uint8_t cp437_code(char32_t character) {
    if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
    for (int k = 0; k < 128; ++k)
        if (cp437_upper_half[k] == character) return static_cast<std::uint8_t>(128 + k);
    return 0;
}

bool press_key(Key key) {
    KeyCode code = key_code(key);
    return push_key(code.ascii, code.scan);
}

void type_character(char32_t character) {
    if (std::uint8_t code = cp437_code(character)) push_key(code, 0);
}

void type_text(std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) type_character(next_code_point(utf8, pos));
}

}  // namespace glyvanta::platform
