#pragma once
// The game's window and its GL context. Offscreen mode uses SDL's offscreen video driver: the
// same GL, no display needed (screenshots, tests, CI).
#include <memory>
#include <string>

namespace engine {

enum class WindowMode { Window, Offscreen };

struct WindowOptions {
    WindowMode mode = WindowMode::Window;
    int width = 540;  // portrait, like a phone
    int height = 960;
    std::string title = "Dash Derby";
    bool vsync = true;
};

class Window {
  public:
    // Null with a readable reason in error when no window or GL context can be had.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drains the platform's events into the EventQueue; false once a quit was asked for.
    bool PollEvents();
    void SwapBuffers();
    void MakeCurrent();

    // Size of the GL drawable in pixels.
    int width() const;
    int height() const;
    WindowMode mode() const { return mode_; }
    // "OpenGL 3.3 core" or "OpenGL ES 3.0", plus the driver's version and renderer strings.
    const std::string& glDescription() const { return glDescription_; }
    bool quitRequested() const { return quit_; }
    // Full screen at the desktop's size, or back to the window; false where that cannot be.
    bool SetFullscreen(bool on);
    bool fullscreen() const;
    // Hands an address to the desktop's opener; false when it refused.
    static bool OpenURL(const std::string& address);

  private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl, WindowMode mode);
    std::unique_ptr<Impl> impl_;
    WindowMode mode_;
    std::string glDescription_;
    bool quit_ = false;
};

}  // namespace engine
