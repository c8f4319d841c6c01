#pragma once
// Raw platform events of one frame. The window (or a test harness) pushes them; the input
// module reads the frame's list. No SDL types here so game code and tests can use it.
#include <string>
#include <vector>

namespace engine {

enum class PlatformEventType {
    Quit,
    MouseButtonDown,
    MouseButtonUp,
    MouseMotion,
    KeyDown,
    KeyUp,
    TextInput,
    WindowResized,
    // The window got or lost the keyboard focus (the app came to the foreground or left it), was
    // minimised or came back from it.
    FocusGained,
    FocusLost,
    Minimized,
    Restored,
};

struct PlatformEvent {
    PlatformEventType type = PlatformEventType::Quit;
    // Mouse: window pixels from the top left. Resize: the new size in x, y.
    int x = 0;
    int y = 0;
    int dx = 0;  // motion since the last motion event
    int dy = 0;
    int button = 0;  // 1 left, 2 middle, 3 right
    // Key: the key code (printable keys are their lower-case ASCII, e.g. ' ' for space).
    int key = 0;
    bool repeat = false;
    std::string text;  // TextInput: UTF-8; KeyDown/KeyUp: the key's name
};

class EventQueue {
  public:
    // Queues an event for the next frame.
    static void Push(PlatformEvent event);
    // Makes everything pushed since the last call the current frame's events.
    static void BeginFrame();
    static const std::vector<PlatformEvent>& Current();
    // The current frame's events become these (a replay's, in place of live ones).
    static void ReplaceCurrent(const std::vector<PlatformEvent>& events);
    static void Clear();

    // Well-known key codes, matching what the window delivers.
    static constexpr int kKeySpace = ' ';
    static constexpr int kKeyEscape = 27;
    static constexpr int kKeyReturn = '\r';
    static constexpr int kKeyBackspace = '\b';
    static constexpr int kKeyF11 = (1 << 30) | 68;  // SDL's code for F11
};

}  // namespace engine
