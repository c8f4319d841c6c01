/*
 * Opens an SDL window with a GL context, on screen or through SDL's offscreen driver, and turns
 * SDL's events into PlatformEvents. Create settles the video driver before the video subsystem
 * starts, then tries the context kinds in order and keeps the first window that yields a context.
 * The handles go into an Impl that the new Window takes over, so a late failure in Create and the
 * Window's destruction release them the same way. PollEvents feeds the EventQueue and remembers a
 * quit for good.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <link.h>
#endif

#include "engine/platform/GL.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Events.h"

namespace engine {

// Owns the window, its context and one init of SDL's video subsystem. The context must go before
// its window and the subsystem last. Create makes an Impl only once the subsystem is up, so the
// quit here balances that init even while both handles are null.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define DD_PIN_GL_DRIVER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DD_PIN_GL_DRIVER 1
#endif
#endif

#ifdef DD_PIN_GL_DRIVER
// Sanitizer builds only. Mesa unmaps its driver (swrast_dri.so, libgallium) when the video
// subsystem quits, with blocks that only the driver's own data still points to; the leak
// checker then reports them from an unknown module, which no suppression can name (see
// scripts/lsan.supp). Kept mapped, those blocks stay reachable and our own leaks stay visible.
int PinDriver(dl_phdr_info* info, std::size_t, void*) {
    const std::string name = info->dlpi_name ? info->dlpi_name : "";
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    const std::string base = name.substr(name.find_last_of('/') + 1);
    // RTLD_NOLOAD only looks up a library that is already loaded, and RTLD_NODELETE marks it to
    // stay mapped.
    if (base.find("_dri.so") != std::string::npos || base.starts_with("libgallium"))
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // Zero lets dl_iterate_phdr go on to the next library; any other value ends the walk.
    return 0;
}
#endif

// One context to ask SDL for. The label becomes the start of glDescription when this kind is the
// one that works.
struct ContextKind {
    int profile;
    int major;
    int minor;
    const char* label;
};
#ifdef __EMSCRIPTEN__
// A browser offers WebGL2, which is OpenGL ES 3.0.
constexpr ContextKind kContextKinds[] = {
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "WebGL2 (OpenGL ES 3.0)"},
};
#else
// Desktop core first; GLES 3.0 is the fallback where only that is offered (phones, some EGL).
constexpr ContextKind kContextKinds[] = {
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "OpenGL 3.3 core"},
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "OpenGL ES 3.0"},
};
#endif

int KeyCode(SDL_Keycode key) {
    // SDL's codes for printable keys are their ASCII; the rest go through unchanged.
    return static_cast<int>(key);
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
        if (error) *error = why;
        return nullptr;
    };
    const bool offscreen = options.mode == WindowMode::Offscreen;
    if (offscreen) {
        // SDL reads this hint when the video subsystem starts, so it has to be set before the init
        // below.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    } else {
        // A previous offscreen window in this process must not pin the driver.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    // Phones and long races: the screen never sleeps while the game runs.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string why = std::string("cannot open a window: ") + SDL_GetError();
        if (!offscreen)
            why +=
                " (no display? run with --headless for no drawing, or --offscreen to draw "
                "without a display)";
        return fail(why);
    }
    if (!offscreen) {
        // With no display SDL quietly falls back to drivers that show nothing; a window nobody
        // can see is not what was asked for.
        const char* driver = SDL_GetCurrentVideoDriver();
        // Copied into a string because the message below still uses it after the subsystem has
        // quit.
        const std::string name = driver ? driver : "";
        if (name.empty() || name == "offscreen" || name == "dummy" || name == "evdev") {
            // No Impl exists yet whose destructor would undo the init.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return fail("cannot open a window: no display found (SDL video driver '" + name +
                        "'); run with --headless for no drawing, or --offscreen to draw without a "
                        "display");
        }
    }
    auto impl = std::make_unique<Impl>();
    // Each side falls back by itself when it is zero or negative: 800 by 0 gives 800 by 960.
    const int width = options.width > 0 ? options.width : 540;
    const int height = options.height > 0 ? options.height : 960;
    Uint32 flags = SDL_WINDOW_OPENGL;
    // With high DPI allowed the drawable can have more pixels than the window's size, for instance
    // 1080 by 1920 for 540 by 960 at a scale of 2. That is why width() and height() ask for the
    // drawable.
    if (!offscreen) flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;

    std::string lastError;
    std::string label;
    for (const ContextKind& kind : kContextKinds) {
        // SDL applies these attributes when it creates the window and the context, so each kind
        // starts from the defaults and gets a window of its own.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_Window* w = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                         SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!w) {
            lastError = SDL_GetError();
            continue;
        }
        SDL_GLContext ctx = SDL_GL_CreateContext(w);
        if (!ctx) {
            // Fetched before the window is destroyed, as a later SDL call may replace the message.
            // Only the last kind's reason is reported.
            lastError = SDL_GetError();
            SDL_DestroyWindow(w);
            continue;
        }
        // impl receives both handles together, so a null context after the loop means that no kind
        // worked.
        impl->window = w;
        impl->context = ctx;
        label = kind.label;
        break;
    }
    if (!impl->context) {
        std::string why = "cannot create a GL 3.3 core or GLES 3.0 context: " + lastError;
        if (!offscreen) why += " (run with --headless for no drawing, or --offscreen)";
        return fail(why);
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
#ifdef DD_PIN_GL_DRIVER
    // Runs after the context is made, when the driver's libraries are loaded and the walk can find
    // them.
    dl_iterate_phdr(PinDriver, nullptr);
#endif
    // A refused swap interval is only logged; the window is usable without it.
    if (!offscreen && options.vsync && SDL_GL_SetSwapInterval(1) != 0)
        Log::Log(std::string("vsync unavailable: ") + SDL_GetError());
    if (offscreen) SDL_GL_SetSwapInterval(0);
    SDL_DisableScreenSaver();

    std::unique_ptr<Window> window(new Window(std::move(impl), options.mode));
    // glGetString needs the context made current above; a null answer is shown as "?".
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    window->glDescription_ =
        label + " (" + (version ? version : "?") + ", " + (renderer ? renderer : "?") + ")";
    Log::Log(std::string(offscreen ? "offscreen " : "window ") + std::to_string(width) + "x" +
             std::to_string(height) + ": " + window->glDescription_);
    return window;
}

Window::Window(std::unique_ptr<Impl> impl, WindowMode mode) : impl_(std::move(impl)), mode_(mode) {}

Window::~Window() = default;

// Empties SDL's queue without waiting for more. What it pushes stays pending until
// EventQueue::BeginFrame.
bool Window::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        PlatformEvent out;
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                out.type = PlatformEventType::Quit;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                out.type = e.type == SDL_MOUSEBUTTONDOWN ? PlatformEventType::MouseButtonDown
                                                         : PlatformEventType::MouseButtonUp;
                out.x = e.button.x;
                out.y = e.button.y;
                out.button = e.button.button;
                break;
            case SDL_MOUSEMOTION:
                out.type = PlatformEventType::MouseMotion;
                out.x = e.motion.x;
                out.y = e.motion.y;
                out.dx = e.motion.xrel;
                out.dy = e.motion.yrel;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                out.type =
                    e.type == SDL_KEYDOWN ? PlatformEventType::KeyDown : PlatformEventType::KeyUp;
                out.key = KeyCode(e.key.keysym.sym);
                out.repeat = e.key.repeat != 0;
                out.text = SDL_GetKeyName(e.key.keysym.sym);
                break;
            case SDL_TEXTINPUT:
                out.type = PlatformEventType::TextInput;
                out.text = e.text.text;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // SDL sends SIZE_CHANGED for changes made by the program as well as by the
                        // user, so a switch to full screen is reported too. The numbers are the
                        // window's size, which may differ from the drawable's.
                        out.type = PlatformEventType::WindowResized;
                        out.x = e.window.data1;
                        out.y = e.window.data2;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.type = PlatformEventType::FocusLost; break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = PlatformEventType::FocusGained; break;
                    case SDL_WINDOWEVENT_MINIMIZED: out.type = PlatformEventType::Minimized; break;
                    case SDL_WINDOWEVENT_RESTORED: out.type = PlatformEventType::Restored; break;
                    // continue leaves both switches and resumes the while loop, skipping the push.
                    // A break would queue the event with PlatformEvent's default type, which is
                    // Quit.
                    default: continue;
                }
                break;
            default:
                continue;
        }
        EventQueue::Push(std::move(out));
    }
    return !quit_;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(impl_->window); }

void Window::MakeCurrent() { SDL_GL_MakeCurrent(impl_->window, impl_->context); }

int Window::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

bool Window::SetFullscreen(bool on) {
    // An offscreen window has no desktop to fill, so the request is refused without a warning.
    if (mode_ != WindowMode::Window) return false;
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("full screen unavailable: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool Window::fullscreen() const {
    // FULLSCREEN_DESKTOP is SDL's FULLSCREEN bit plus one more, so both are compared; a plain
    // non-zero test would also accept exclusive full screen.
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool Window::OpenURL(const std::string& address) { return SDL_OpenURL(address.c_str()) == 0; }

}  // namespace engine
