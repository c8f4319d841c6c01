#pragma once
// The pointer, touches and keys of the current frame, read from the platform's event queue.
//
// Positions are in screen pixels with the origin at the bottom left and y going up, as phones'
// touch APIs report them. On desktop the left mouse button is the first touch; the space bar
// also acts as that touch (at the screen centre) so "hold to run" plays from the keyboard.
#include <string>

#include "engine/math/Vector.h"

namespace engine {

class Scene;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // pixels, origin bottom left
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Ended;
};

// Key codes as the window delivers them: printable keys are their lower-case ASCII.
namespace KeyCode {
constexpr int Space = ' ';
constexpr int Return = '\r';
constexpr int Backspace = '\b';
constexpr int Escape = 27;
constexpr int Tab = '\t';
}  // namespace KeyCode

// The size of the drawable in pixels. A current GL window sets it every frame; headless runs
// keep what SetSize gave (540 x 960 until then).
class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
};

class Input {
public:
    // Reads each frame's events on the scene's poll-input step. Idempotent per scene; whoever
    // drives the frame (the Application, a test) must call EventQueue::BeginFrame on that step
    // before this reads.
    static void Attach(Scene& scene);

    static int touchCount();
    // Index 0 only; any other index (or no touch) gives an Ended touch with a warning.
    static Touch GetTouch(int index);

    static Vector3 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    static bool GetKey(int key);
    static bool GetKeyDown(int key);
    static bool GetKeyUp(int key);
    // Text typed this frame (UTF-8). Backspace and return come as keys.
    static const std::string& inputString();

    // Asks the platform for text entry (the on-screen keyboard on phones).
    static void SetTextInputActive(bool on);
    static bool textInputActive();

    // Cancels the current touch (focus lost, an ad covered the game): phase Canceled this frame.
    static void CancelTouches();

    // Synthetic events for tests and the integration harness; they land in the next frame.
    // Pixels with the origin at the bottom left, like touch positions.
    static void SimulatePointer(bool down, float x, float y);
    static void SimulatePointerMove(float x, float y);
    static void SimulateKey(int key, bool down);
    static void SimulateText(const std::string& text);

    // One frame's worth of events; the poll-input hook calls this.
    static void ProcessFrame();
    static void Reset();
};

}  // namespace engine
