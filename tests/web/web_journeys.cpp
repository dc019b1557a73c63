// The journeys of the browser tests and benchmarks, played on the headless
// host and written down for them (see web_journeys.h).
#include "tests/web/web_journeys.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/pc_keys.h"
#include "tests/window/journey.h"
#include "tests/window/journey_harness.h"
#include "welcome/welcome.h"

namespace fs = std::filesystem;
using namespace glyvanta;
using journey::Action;
using journey::Point;

namespace glyvanta::web_test {

namespace {

// A 7 in an area whose brush rectangle starts at (left, top).
std::vector<Point> digit_7(int left, int top) {
    return {{left + 20, top + 16}, {left + 100, top + 16}, {left + 45, top + 106}};
}

constexpr int teach_left = 419, draw_left = 89, area_top = 94;
// The code page 437 character the key test types: é, code 130.
constexpr std::uint8_t e_acute = 130;

std::vector<Action> teach(std::uint8_t character, std::vector<Point> path) {
    return {journey::press(journey::teach, {}, Action::prompts), journey::type(character),
            journey::paint(std::move(path)), journey::press(journey::teach)};
}

std::vector<Action> two_templates() {
    std::vector<Action> actions = {journey::type(journey::enter, Action::polls, "menu"),
                                   journey::press(journey::menu_main_program, "workbench")};
    for (auto&& more : {teach('L', journey::letter_l(teach_left, area_top)), teach('7', digit_7(teach_left, area_top))})
        actions.insert(actions.end(), more.begin(), more.end());
    return actions;
}

std::vector<Action> recognise_both() {
    return {journey::type(journey::enter, Action::polls, "menu"),
            journey::press(journey::menu_main_program, "workbench"),
            journey::paint(journey::letter_l(draw_left, area_top)),
            journey::press(journey::recognize),
            journey::press(journey::store),
            journey::press(journey::clear, "workbench"),
            journey::paint(digit_7(draw_left, area_top)),
            journey::press(journey::recognize),
            journey::press(journey::store)};
}

// An L painted with the mouse, the areas cleared, the same L painted again
// (by touch in the browser).
std::vector<Action> paint_twice() {
    return {journey::type(journey::enter, Action::polls, "menu"),
            journey::press(journey::menu_main_program, "workbench"),
            journey::paint(journey::letter_l(draw_left, area_top)), journey::press(journey::clear, "workbench"),
            journey::paint(journey::letter_l(draw_left, area_top))};
}

std::vector<Action> keys_at_the_teach_prompt() {
    return {journey::type(journey::enter, Action::polls, "menu"),
            journey::press(journey::menu_main_program, "workbench"),
            journey::press(journey::teach, {}, Action::prompts),
            journey::type_extended(platform::key_code(platform::Key::f1).scan, Action::prompts),
            journey::type(e_acute)};
}

// The middle of a menu button's face, where the page's button for it clicks.
Point menu_middle(MenuButton k) {
    const Rect face = test_support::on_screen([k] { return menu_entry(k).face; });
    return {(face.left + face.right) / 2, (face.top + face.bottom) / 2};
}

// The journey by the keyboard, with a stroke of the pointer for each
// drawing: its clicks are where the page's buttons click, at the middles.
std::vector<Action> by_the_keyboard() {
    return {journey::type(journey::enter, Action::polls, "menu"),
            journey::press(menu_middle(main_program_button), "workbench"),
            journey::press(journey::teach, {}, Action::prompts),
            journey::type('L'),
            journey::paint(journey::letter_l(teach_left, area_top)),
            journey::press(journey::teach),
            journey::paint(journey::letter_l(draw_left, area_top)),
            journey::press(journey::recognize),
            journey::press(journey::back, "menu"),
            journey::press(menu_middle(exit_button), "closing", Action::prompts),
            journey::type('q', Action::ends)};
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The browser's name of the key that gives the program this code.
std::string key_name(std::uint8_t ascii, std::uint8_t scan) {
    for (const platform::PcKey& key : platform::pc_keys)
        if (key.code.ascii == ascii && (ascii != 0 || key.code.scan == scan)) return std::string(key.name);
    for (char32_t c = 0x20; c < 0x10000; ++c)
        if (platform::cp437_code(c) == ascii) return utf8(c);
    return {};
}

std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string json_point(const Point& p) {
    char text[32];
    std::snprintf(text, sizeof text, "[%d,%d]", p.x, p.y);
    return text;
}

void write_journey(const fs::path& folder, const std::vector<Action>& actions,
                   const std::vector<std::optional<window_test::Expected>>& expected) {
    fs::create_directories(folder);
    const char* kinds[] = {"key", "click", "drag"};
    const char* rests[] = {"polls", "waits_for_key", "prompts", "ends"};
    std::ofstream json(folder / "journey.json");
    json << "{\"start\":" << json_point(journey::start_pointer) << ",\"actions\":[\n";
    for (std::size_t k = 0; k < actions.size(); ++k) {
        const Action& a = actions[k];
        json << "  {\"kind\":\"" << kinds[a.kind] << "\",\"rest\":\"" << rests[a.rest]
             << "\",\"screen\":" << json_text(a.screen);
        if (a.kind == Action::key) json << ",\"key\":" << json_text(key_name(a.ascii, a.scan));
        json << ",\"path\":[";
        for (std::size_t p = 0; p < a.path.size(); ++p) json << (p ? "," : "") << json_point(a.path[p]);
        json << "]";
        if (expected[k]) {
            const window_test::Expected& e = *expected[k];
            char name[32];
            std::snprintf(name, sizeof name, "%02zu.rgb", k);
            std::ofstream picture(folder / name, std::ios::binary);
            for (const platform::Rgb& c : window_test::picture(e).pixels) picture << c.r << c.g << c.b;
            json << ",\"picture\":\"" << name << "\",\"pointer\":" << (e.pointer ? json_point(*e.pointer) : "null")
                 << ",\"ignore\":[";
            for (std::size_t b = 0; b < e.ignore.size(); ++b)
                json << (b ? "," : "") << "[" << e.ignore[b].left << "," << e.ignore[b].top << "," << e.ignore[b].right
                     << "," << e.ignore[b].bottom << "]";
            json << "]";
        }
        json << "}" << (k + 1 < actions.size() ? "," : "") << "\n";
    }
    json << "]}\n";
}

}  // namespace

void write_web_journeys(const fs::path& out) {
    fs::create_directories(out);
    const std::vector<Action> journey = journey::full_journey();
    fs::create_directories(out / "journey");
    write_journey(out / "journey", journey, window_test::expected_pictures(journey, {}, out / "journey"));
    const std::vector<Action> teaching = two_templates();
    fs::create_directories(out / "templates");
    window_test::expected_pictures(teaching, {}, out / "templates");
    const fs::path templates = out / "templates" / "DataBase.dat";
    const std::vector<Action> recognising = recognise_both();
    fs::create_directories(out / "loaded");
    write_journey(out / "loaded", recognising, window_test::expected_pictures(recognising, templates, out / "loaded"));
    const std::vector<Action> painting = paint_twice();
    write_journey(out / "touch", painting, window_test::expected_pictures(painting));
    const std::vector<Action> keys = keys_at_the_teach_prompt();
    write_journey(out / "keys", keys, window_test::expected_pictures(keys));
    const std::vector<Action> keyboard = by_the_keyboard();
    fs::create_directories(out / "keyboard");
    write_journey(out / "keyboard", keyboard, window_test::expected_pictures(keyboard, {}, out / "keyboard"));
}

}  // namespace glyvanta::web_test
