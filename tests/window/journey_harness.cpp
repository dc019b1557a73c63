/*
 * Turns a list of user actions into expected pictures and then checks a real window against them.
 * The actions first run on the headless host, which records the framebuffer, the pointer and the
 * areas to ignore at each rest. The same actions are then sent to the window through xdotool, one
 * at a time. After each, screenshots are taken until one matches or time runs out. Both sides use
 * window-relative pixel coordinates, and a box includes its right and bottom edges.
 */
#include "tests/window/journey_harness.h"

#if defined(__linux__)

#include <algorithm>
#include <string>

#include "hosts/headless/headless_host.h"
#include "recog/recog.h"
#include "tests/support/temp_work_dir.h"

namespace glyvanta::window_test {

namespace {

Box box_of(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The interior of the area a stroke starting there paints in.
Box painted_area(const journey::Point& start) {
    // A stroke that doesn't start strictly inside the draw brush rectangle counts as a teach
    // stroke, so a drag has to begin in one of the two areas. The whole interior is returned,
    // since stamps may land anywhere along the stroke.
    const auto px = static_cast<std::int16_t>(start.x), py = static_cast<std::int16_t>(start.y);
    return box_of(strictly_inside(draw_brush(), px, py) ? draw_interior() : teach_interior());
}

// The smallest box around every pixel in which the two pictures differ.
std::optional<Box> differing_box(const Image& a, const Image& b) {
    // Stays empty when the pictures are equal. The loops follow the size of a, so b must be at
    // least as large.
    std::optional<Box> box;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            if (!box) box = Box{x, y, x, y};
            // Differences at (5, 2) and then (3, 4) grow the box from 5,2,5,2 to 3,2,5,4.
            box = Box{std::min(box->left, x), std::min(box->top, y), std::max(box->right, x), std::max(box->bottom, y)};
        }
    return box;
}

std::string key_name(std::uint8_t ascii) {
    // xdotool takes key names, not character codes: Enter goes by the name Return, while a letter
    // such as L is its own name.
    if (ascii == journey::enter) return "Return";
    return std::string(1, static_cast<char>(ascii));
}

// Every pixel step along the stroke's straight legs, so that the window's
// polls find the pointer at each position the headless host's glide passes.
std::vector<journey::Point> stroke_positions(const std::vector<journey::Point>& corners) {
    // Needs at least one corner. Each leg starts from a corner already in the list, so no corner
    // is entered twice.
    std::vector<journey::Point> positions{corners.front()};
    for (std::size_t k = 1; k < corners.size(); ++k) {
        journey::Point at = corners[k - 1];
        const journey::Point to = corners[k];
        while (at.x != to.x || at.y != to.y) {
            // Each comparison pair gives -1, 0 or 1, so both axes advance together until one
            // arrives, and the loop ends exactly on the corner. The L from (119, 110) by (119,
            // 200) to (189, 200) takes 90 and 70 steps, which makes 161 positions.
            at.x += (to.x > at.x) - (to.x < at.x);
            at.y += (to.y > at.y) - (to.y < at.y);
            positions.push_back(at);
        }
    }
    return positions;
}

bool xdotool(const VirtualDisplay& display, std::vector<std::string> argv) {
    argv.insert(argv.begin(), "xdotool");
    Command command = display.command(std::move(argv));
    command.time_limit_s = 60;
    return run(command).status == 0;
}

}  // namespace

std::vector<std::optional<Expected>> expected_pictures(const std::vector<journey::Action>& actions,
                                                       const std::filesystem::path& database,
                                                       const std::filesystem::path& keep_files) {
    // An entry stays empty for an action that ends the program, because journey::play makes no
    // callback for it.
    std::vector<std::optional<Expected>> expected(actions.size());
    std::vector<Box> painted;
    test_support::TempWorkDir work;
    if (!database.empty()) std::filesystem::copy_file(database, work.path() / "DataBase.dat");
    headless::HeadlessHost host;
    journey::play(host, actions, [&expected, &painted, &actions](std::size_t index, headless::HeadlessHost&) {
        if (expected[index]) {
            // Another moment of a blinking prompt: what changed blinks.
            if (std::optional<Box> blink = differing_box(expected[index]->screen, shown_framebuffer()))
                expected[index]->ignore.push_back(*blink);
            return;
        }
        const journey::Action& action = actions[index];
        // Opening a screen drops the areas painted on the one before. This comes before the drag
        // is recorded, and each expectation copies the list, so later strokes don't loosen earlier
        // pictures.
        if (!action.screen.empty()) painted.clear();
        if (action.kind == journey::Action::drag) painted.push_back(painted_area(action.path.front()));
        Expected now{shown_framebuffer(), std::nullopt, painted};
        if (platform::pointer_visible()) now.pointer = journey::Point{platform::pointer_x(), platform::pointer_y()};
        expected[index] = std::move(now);
    });
    // A journey that stops short of the end closes the window after its last rest.
    if (actions.back().rest != journey::Action::ends) host.then_close();
    // The script queued above runs here, callbacks included, so the vectors they hold by reference
    // must still be alive.
    host.run_program();
    if (!keep_files.empty()) {
        for (const char* name : {"DataBase.dat", "UserData.dat"})
            if (std::filesystem::exists(work.path() / name))
                std::filesystem::copy_file(work.path() / name, keep_files / name,
                                           std::filesystem::copy_options::overwrite_existing);
    }
    return expected;
}

Image picture(const Expected& expected) {
    // The arrow goes onto a copy, which leaves the stored screen free of the pointer for later
    // comparisons.
    Image shown = expected.screen;
    if (expected.pointer)
        platform::draw_pointer_arrow(expected.pointer->x, expected.pointer->y,
                                     [&shown](int x, int y, platform::Rgb colour) {
                                         shown.pixels[static_cast<std::size_t>(y) * shown.width + x] = colour;
                                     });
    return shown;
}

Comparison compare(const Image& shot, const Expected& expected) {
    const Image wanted = picture(expected);
    Image masked = shot;
    // Pixels can only be masked when both pictures have the same size; otherwise the shot goes on
    // unmasked to the plain comparison.
    if (masked.width == wanted.width && masked.height == wanted.height) {
        for (const Box& box : expected.ignore)
            for (int y = box.top; y <= box.bottom; ++y)
                for (int x = box.left; x <= box.right; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * masked.width + x;
                    // Copying the wanted pixel into the shot makes the ignored areas equal by
                    // construction, so only differences outside them remain.
                    masked.pixels[at] = wanted.pixels[at];
                }
    }
    return window_test::compare(masked, wanted);
}

bool perform(const VirtualDisplay& display, WindowId window, const journey::Action& action) {
    const std::string id = std::to_string(window);
    auto move_to = [&id](const journey::Point& p) {
        return std::vector<std::string>{"mousemove", "--window", id, std::to_string(p.x), std::to_string(p.y)};
    };
    std::vector<std::string> argv;
    switch (action.kind) {
        case journey::Action::key: argv = {"key", key_name(action.ascii)}; break;
        case journey::Action::click:
            // Held long enough for a poll to see it, released before the
            // button's action is over.
            argv = move_to(action.path.front());
            argv.insert(argv.end(), {"mousedown", "1", "sleep", "0.03", "mouseup", "1"});
            break;
        case journey::Action::drag: {
            const std::vector<journey::Point> positions = stroke_positions(action.path);
            argv = move_to(positions.front());
            argv.insert(argv.end(), {"mousedown", "1"});
            // The whole stroke is one xdotool command line. The 4 ms after each step leave the
            // program time to poll along the way: 160 steps pause for about 0.64 s.
            for (std::size_t k = 1; k < positions.size(); ++k) {
                const std::vector<std::string> move = move_to(positions[k]);
                argv.insert(argv.end(), move.begin(), move.end());
                argv.insert(argv.end(), {"sleep", "0.004"});
            }
            argv.insert(argv.end(), {"mouseup", "1"});
            break;
        }
    }
    return xdotool(display, std::move(argv));
}

Comparison await_expected(const VirtualDisplay& display, WindowId window, const Expected& expected,
                          const std::filesystem::path& png, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    Comparison last;
    // At least one screenshot is tried, even with no patience left. A mismatch just means another
    // try, as the program may still be drawing, and a failed screenshot keeps the previous
    // comparison.
    do {
        if (std::optional<Image> shot = display.screenshot(window, png)) {
            last = compare(*shot, expected);
            if (last.equal()) break;
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return last;
}

std::chrono::seconds patience_after(const journey::Action& action) {
    return std::chrono::seconds(action.kind == journey::Action::key && action.ascii == journey::enter ? 90 : 30);
}

}  // namespace glyvanta::window_test

#endif  // __linux__
