#include "hosts/window/window_host.h"

#include <SDL_opengl.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "hosts/common/pointer_events.h"
#include "hosts/common/screen_geometry.h"
#include "hosts/window/key_translation.h"
#include "hosts/window/terminal_console.h"
#include "platform/exchange.h"
#include "platform/keyboard.h"
#include "platform/screenshot_file.h"

#if !defined(_WIN32)
#include <sys/select.h>
#endif

namespace glyvanta::window {

using hosts::letterbox;
using hosts::Letterbox;

namespace {

constexpr const char* window_title = "GLYVANTA";

std::uint64_t steady_ms() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

// A colour as the texture holds it.
std::uint32_t argb(platform::Rgb c) {
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

std::uint16_t button_bit(std::uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return platform::mouse_left_button;
        case SDL_BUTTON_RIGHT: return platform::mouse_right_button;
        case SDL_BUTTON_MIDDLE: return platform::mouse_middle_button;
        default: return 0;
    }
}

// The buttons held down now, as the window system knows them.
std::uint16_t buttons_held() {
    const Uint32 state = SDL_GetGlobalMouseState(nullptr, nullptr);
    std::uint16_t mask = 0;
    for (std::uint8_t button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE})
        if (state & SDL_BUTTON(button)) mask = static_cast<std::uint16_t>(mask | button_bit(button));
    return mask;
}

std::string sdl_error(const char* fallback) {
    const char* message = SDL_GetError();
    return (message && *message) ? std::string(message) : std::string(fallback);
}

// Whether the video system found a display.  SDL falls back on its
// invisible drivers when none works; they count only when asked for by name.
bool real_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return requested && name == requested;
}

}  // namespace

WindowHost::WindowHost() { steady_ms(); }

namespace {

// The window's connection to its X server, where it has one: the file
// descriptor to wait on for input, and the display behind it.
struct WindowSystemLink {
    int fd = -1;
    void* display = nullptr;
};

WindowSystemLink window_system_link(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return {ConnectionNumber(info.info.x11.display), info.info.x11.display};
#else
    (void)window;
#endif
    return {};
}

// Whether input already read off the connection waits in the X library's
// queue, where waiting on the connection would not see it.
bool input_queued(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
    return display && QLength(static_cast<Display*>(display)) > 0;
#else
    (void)display;
    return false;
#endif
}

// Whether a renderer is OpenGL drawn by the processor (Mesa's llvmpipe or
// softpipe, as on an X server without a graphics card): it then costs several
// milliseconds and a dozen threads' wake-ups for every presentation, where
// SDL's own software renderer copies the picture into the window for a
// fraction of that.
bool drawn_by_processor(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    if (!SDL_GL_GetCurrentContext()) return false;
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    void* address = SDL_GL_GetProcAddress("glGetString");
    if (!address) return false;
    GetString get_string = nullptr;
    std::memcpy(&get_string, &address, sizeof get_string);
    const GLubyte* name = get_string(GL_RENDERER);
    if (!name) return false;
    const std::string renderer_name(reinterpret_cast<const char*>(name));
    for (const char* rasterizer : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (renderer_name.find(rasterizer) != std::string::npos) return true;
    return false;
}

// Whether OpenGL in the window could only be drawn by the processor, as the
// window system tells before any OpenGL starts.  A client of an X server
// reaches a graphics card only through one of these extensions of the
// server's (DRI3 or DRI2, the long-gone first DRI, NVIDIA's own GLX, and those
// of the X servers of macOS and Cygwin); an X server with none of them (Xvfb,
// a VNC server) leaves OpenGL to the processor.  Asking OpenGL itself would
// start its driver, which then keeps its threads (one of them at the lowest
// priority, which a busy machine lets run only now and then) for as long as
// the connection lasts, and the process's end waits for every one of them.
bool opengl_only_on_processor(const WindowSystemLink& link) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(GLYVANTA_X11_EXTENSIONS)
    if (!link.display) return false;
    int count = 0;
    char** names = XListExtensions(static_cast<Display*>(link.display), &count);
    if (!names) return false;
    bool card_reachable = false;
    for (int k = 0; k < count; ++k)
        for (const char* extension : {"DRI3", "DRI2", "XFree86-DRI", "NV-GLX", "Apple-DRI", "Windows-DRI"})
            card_reachable = card_reachable || std::strcmp(names[k], extension) == 0;
    XFreeExtensionList(names);
    return !card_reachable;
#else
    (void)link;
    return false;
#endif
}

// The renderer for the window: the platform's own, unless OpenGL would be
// drawn by the processor; SDL's software renderer where nothing else works.
SDL_Renderer* create_renderer(SDL_Window* window, const WindowSystemLink& link) {
    bool by_processor = opengl_only_on_processor(link);
    SDL_Renderer* renderer = nullptr;
    if (!by_processor) {
        // Where OpenGL turns out to be Mesa's llvmpipe after all, its
        // rasteriser gets no threads of its own for the look at its name (a
        // graphics card's driver does not read this; a setting of the user's
        // own stands).
        SDL_setenv("LP_NUM_THREADS", "0", 0);
        renderer = SDL_CreateRenderer(window, -1, 0);
        by_processor = renderer && drawn_by_processor(renderer);
    }
    if (by_processor) {
        if (renderer) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        // The window's surface goes straight to the window system too
        // (SDL would otherwise try OpenGL for it).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer;
}

}  // namespace

WindowHost::~WindowHost() {
    destroy_window();
    SDL_Quit();
}

std::string WindowHost::start_graphics() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return sdl_error("The video system could not start");
    if (!real_display()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "No available video device";
    }

    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = hosts::opening_scale(usable.w, usable.h);
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        presentation_.set_refresh_ms(static_cast<std::uint32_t>((1000 + mode.refresh_rate - 1) / mode.refresh_rate));

    window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               platform::screen_width * scale, platform::screen_height * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) {
        std::string message = sdl_error("The window could not be created");
        destroy_window();
        return message;
    }
    const WindowSystemLink link = window_system_link(window_);
    renderer_ = create_renderer(window_, link);
    if (renderer_)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     platform::screen_width, platform::screen_height);
    if (!texture_) {
        std::string message = sdl_error("The window could not be drawn");
        destroy_window();
        return message;
    }
    SDL_SetWindowMinimumSize(window_, platform::screen_width / 4, platform::screen_height / 4);
    // Shown only now: choosing the renderer may have made SDL replace the
    // window by one of its own kind, and nobody should have seen the first.
    SDL_ShowWindow(window_);
    SDL_StartTextInput();
    input_fd_ = link.fd;
    x_display_ = link.display;
    ladder_.set_longest_us(input_fd_ >= 0 ? wakeable_rest_top_us : presentation_.refresh_ms() * 1000);
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    move_pointer(mx, my);
    presentation_.must_redraw();
    return {};
}

void WindowHost::stop_graphics() { destroy_window(); }

void WindowHost::destroy_window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    const bool was_open = window_ != nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    input_fd_ = -1;
    x_display_ = nullptr;
    if (was_open || SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::uint64_t WindowHost::now_ms() { return steady_ms(); }

// ---- waiting ------------------------------------------------------------------

void WindowHost::pause(std::uint32_t ms) {
    const std::uint64_t deadline = now_ms() + ms;
    if (!window_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    for (;;) {
        handle_events(false);
        present_if_due();
        const std::uint64_t now = now_ms();
        if (now >= deadline) break;
        // A pause waits in slices no longer than the longest rest: SIGINT or
        // SIGTERM landing between SDL's look at its signals and its wait
        // would otherwise be seen only at the end of a pause of seconds.
        wait_event(static_cast<std::uint32_t>(std::min<std::uint64_t>(deadline - now, wakeable_rest_top_us / 1000)));
    }
}

void WindowHost::pump() {
    if (!window_) return;
    handle_events(false);
    present_if_due();
}

void WindowHost::wait_input(std::uint32_t max_ms) {
    if (!window_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(max_ms));
        return;
    }
    handle_events(false);
    present_if_due();
    wait_event(max_ms);
    handle_events(false);
    present_if_due();
}

// A poll that follows one which found nothing new first rests, so that the
// screens' busy polling loops leave the processor idle; it then reports the
// input as it is after that rest.  (Resting and then looking costs the
// processor far less than waiting on the window system for input.)  The
// rests climb the ladder while the polls stay quiet, from 0.9 ms to 50 ms
// within a quarter of a second, and drop back to the shortest as soon as
// input comes or a button is held: a held button repeats and a drag paints
// as densely as before.
//
// Where the window system's connection is known, the rest ends early when
// input arrives on it, and the window system is asked for events only then
// (and every few milliseconds all the same, for what the window system
// library makes up by itself): a quiet poll then costs one system call.
void WindowHost::poll_tick() {
    if (!window_) return;
    constexpr std::uint64_t ask_anyway_ms = 8;
    bool rested = false;
    if (idle_poll_) {
        if (pointer_.buttons != 0) ladder_.woken();
        rested = true;
        if (!rest_for_input(next_rest_us()) && steady_ms() - last_ask_ms_ < ask_anyway_ms) {
            ladder_.rested();
            present_if_due();
            return;
        }
    }
    last_ask_ms_ = steady_ms();
    idle_poll_ = !handle_events(true);
    if (!idle_poll_)
        ladder_.woken();
    else if (rested)
        ladder_.rested();
    present_if_due();
}

// File work asks the window system every few milliseconds whether the close
// button was pressed or SIGINT or SIGTERM came (SDL turns both into a quit
// event when it pumps); every other event stays queued, in its order, for the
// next poll or pause.
void WindowHost::end_if_quit_asked() {
    constexpr std::uint64_t look_every_ms = 5;
    if (!window_) return;
    const std::uint64_t now = steady_ms();
    if (now - last_quit_look_ms_ < look_every_ms) return;
    last_quit_look_ms_ = now;
    SDL_PumpEvents();
    // What came is in SDL's queue now, no longer on the connection.
    idle_poll_ = false;
    if (SDL_HasEvent(SDL_QUIT)) close_program();
}

std::uint32_t WindowHost::next_rest_us() const {
    const std::uint32_t rest = ladder_.rest_us();
    if (!window_) return rest;
    return static_cast<std::uint32_t>(
        presentation_.wait_limit_us(steady_ms(), rest, platform::RestLadder::shortest_us));
}

// Rests for `rest_us`; returns whether input may have come.
bool WindowHost::rest_for_input(std::uint32_t rest_us) {
#if !defined(_WIN32)
    if (input_fd_ >= 0) {
        if (input_queued(x_display_)) return true;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(input_fd_, &readable);
        timeval rest{static_cast<time_t>(rest_us / 1000000), static_cast<suseconds_t>(rest_us % 1000000)};
        return select(input_fd_ + 1, &readable, nullptr, nullptr, &rest) != 0;
    }
#endif
    std::this_thread::sleep_for(std::chrono::microseconds(rest_us));
    return true;
}

void WindowHost::wait_event(std::uint32_t ms) {
    if (window_) ms = presentation_.wait_limit_ms(steady_ms(), ms);
    if (ms == 0) return;
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<std::uint32_t>(ms, 1u << 30)));
}

// ---- events -------------------------------------------------------------------

bool WindowHost::handle_events(bool stop_at_button) {
    auto next = [] {
        SDL_Event event;
        return SDL_PollEvent(&event) ? std::optional<SDL_Event>(event) : std::nullopt;
    };
    return hosts::handle_pending(
        next, [this](const SDL_Event& event) { return handle_event(event); }, stop_at_button);
}

bool WindowHost::handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // close_program never returns: nothing runs on into the window events.
            close_program();
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                move_pointer(mx, my);
            }
            presentation_.must_redraw();
            // A release while another window had the focus may never arrive.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                return hosts::apply(pointer_, {hosts::PointerEvent::buttons_now, 0, 0, buttons_held()});
            return false;
        case SDL_MOUSEMOTION: move_pointer(event.motion.x, event.motion.y); return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            move_pointer(event.button.x, event.button.y);
            const auto kind = event.type == SDL_MOUSEBUTTONDOWN ? hosts::PointerEvent::press
                                                                : hosts::PointerEvent::release;
            return hosts::apply(pointer_, {kind, pointer_.x, pointer_.y, button_bit(event.button.button)});
        }
        case SDL_KEYDOWN: handle_key(event.key); return false;
        case SDL_TEXTINPUT: platform::type_text(event.text.text); return false;
        default: return false;
    }
}

void WindowHost::handle_key(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    if (full_screen_switch(sym, key.keysym.mod)) {
        if (!key.repeat) toggle_full_screen();
        return;
    }
    // PrtSc saves the screen in the current directory and, as on a PC, is no
    // key for the program.
    if (sym == SDLK_PRINTSCREEN) {
        if (!key.repeat && platform::save_screenshot({}).empty())
            std::fprintf(stderr, "glyvanta: the screenshot could not be saved in the current directory\n");
        return;
    }
    if (const std::optional<platform::Key> program = program_key(sym, key.keysym.mod)) platform::press_key(*program);
}

void WindowHost::move_pointer(int window_x, int window_y) {
    int width = 0, height = 0;
    if (window_) SDL_GetWindowSize(window_, &width, &height);
    const Letterbox box = letterbox(width, height);
    hosts::apply(pointer_,
                 {hosts::PointerEvent::move, hosts::screen_x(box, window_x), hosts::screen_y(box, window_y), 0});
}

void WindowHost::toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presentation_.must_redraw();
}

// The close button: the program ends with status 0, wherever it was, with
// everything written so far in its file (end_program flushes every stream).
void WindowHost::close_program() { end_program(0); }

// ---- presenting ---------------------------------------------------------------

void WindowHost::present_if_due() {
    if (window_ && presentation_.due(steady_ms())) present();
}

void WindowHost::present() {
    // The picture goes straight into the texture (no copy of it on the way),
    // the driver's arrow over it, never into the framebuffer.
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) == 0) {
        hosts::compose_picture(static_cast<std::uint32_t*>(texels), argb, true,
                               static_cast<std::size_t>(pitch) / sizeof(std::uint32_t));
        SDL_UnlockTexture(texture_);
    }
    // The system's cursor stays out of the way while the driver's is shown.
    const bool pointer_shown = platform::pointer_visible();
    if (pointer_shown == system_cursor_shown_) {
        system_cursor_shown_ = !pointer_shown;
        SDL_ShowCursor(system_cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
    }

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const Letterbox box = letterbox(width, height);
    const SDL_Rect target{box.x, box.y, box.width, box.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
    presentation_.presented(steady_ms());
    // The presentation's round trip to the window system may have read
    // input off the connection: the next poll asks for events before it rests.
    idle_poll_ = false;
}

// ---- console ------------------------------------------------------------------

void WindowHost::console_write(std::string_view text) { terminal_write(text); }

int WindowHost::console_read_key() { return terminal_read_key(); }

// The end of the process gives the window and the display connection back.
// Taking the video system down first could race with the graphics driver's
// threads when the window is closed while they are still starting (the
// program then ended with status 1 instead of its own); nothing of the
// program's is lost by leaving it to the system, since every stream is
// flushed here and the files are closed after each action.
void WindowHost::end_program(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace glyvanta::window
