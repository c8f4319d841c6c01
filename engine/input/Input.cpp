/*
 * Turns the platform's queued events into the mouse, key, text and touch state the game asks for
 * during a frame. Attach hooks ProcessFrame into a scene's input poll; it clears what lasts one
 * frame, applies the events in order, then lets UpdateTouch derive at most one touch from the left
 * button or the space bar. The input state sits in one static State, with positions in drawable
 * pixels and y counted from the bottom. The Simulate calls push events into the same queue, so
 * they take this path too and show only after ProcessFrame has read them.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/core/Scene.h"
#include "engine/platform/Events.h"

namespace engine {
namespace {

enum class Source { None, Mouse, Space };

struct State {
    // Screen: drawable pixels, and the window's own units the events come in.
    int width = 540, height = 960;
    // Drawable pixels per window unit: 2 where a 540 wide window is drawn 1080 pixels wide.
    float eventScaleX = 1, eventScaleY = 1;
    int windowHeight = 960;

    bool mouseHeld[3] = {};
    bool mouseDown[3] = {};
    bool mouseUp[3] = {};
    Vector2 mouse;
    Vector2 leftDownAt;
    Vector2 leftUpAt;

    std::vector<int> held, down, up;
    std::string text;
    bool textInput = false;

    Source source = Source::None;
    TouchPhase phase = TouchPhase::Ended;
    Vector2 touchPos, touchDelta;
    bool deferredEnd = false;
    bool cancel = false;
    Source spent = Source::None;  // cancelled and still held: no new touch until released
    bool warnedIndex = false;
};

State& S() {
    static State s;
    return s;
}

bool Contains(const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); }

// The game numbers buttons 0 left, 1 right, 2 middle; the platform says 1 left, 2 middle, 3 right.
int ButtonIndex(int platformButton) {
    switch (platformButton) {
        case 1: return 0;
        case 3: return 1;
        case 2: return 2;
        default: return -1;
    }
}

// Scales window units to pixels and flips y, as events count from the top. In a 540 x 960 window
// drawn at 1080 x 1920, the event (100, 200) becomes (200, 1520).
Vector2 FromWindow(int x, int y) {
    const State& s = S();
    return {static_cast<float>(x) * s.eventScaleX,
            static_cast<float>(s.windowHeight - y) * s.eventScaleY};
}

void RefreshScreen() {
    State& s = S();
    SDL_Window* w = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentWindow() : nullptr;
    if (!w) return;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // Zero sizes keep the last known screen, so the scales below never divide by zero.
    if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return;
    s.width = dw;
    s.height = dh;
    s.windowHeight = wh;
    s.eventScaleX = static_cast<float>(dw) / static_cast<float>(ww);
    s.eventScaleY = static_cast<float>(dh) / static_cast<float>(wh);
}

Vector2 Centre() { return {S().width * 0.5f, S().height * 0.5f}; }

void UpdateTouch() {
    State& s = S();
    // Ended and Canceled are shown for one frame; the touch goes away here, before a new one may
    // begin in this same call.
    if (s.phase == TouchPhase::Ended || s.phase == TouchPhase::Canceled) s.source = Source::None;
    // While text is typed the space bar is a character, not a finger.
    const bool typing = s.textInput;
    const bool spaceHeld = !typing && Contains(s.held, KeyCode::Space);
    const bool spacePressed = !typing && Contains(s.down, KeyCode::Space);
    if ((s.spent == Source::Mouse && !s.mouseHeld[0]) || (s.spent == Source::Space && !spaceHeld))
        s.spent = Source::None;
    // The request is used up even when there is no touch to cancel. Otherwise source stays set for
    // this frame so that the game can see Canceled, and spent blocks a new touch from the same
    // hold.
    if (s.cancel) {
        s.cancel = false;
        if (s.source != Source::None) {
            s.spent = s.source;
            s.phase = TouchPhase::Canceled;
            s.touchDelta = {};
            s.deferredEnd = false;
            return;
        }
    }
    if (s.source == Source::None) {
        // A press and release inside one frame still shows as Began, then Ended next frame.
        if (s.mouseDown[0] || (s.mouseHeld[0] && s.spent != Source::Mouse)) {
            s.source = Source::Mouse;
            // A new press starts where the button went down, even if the pointer moved later in
            // the frame; a hold that began during another touch starts where the pointer is now.
            s.touchPos = s.mouseDown[0] ? s.leftDownAt : s.mouse;
            s.deferredEnd = !s.mouseHeld[0];
        } else if (spacePressed || (spaceHeld && s.spent != Source::Space)) {
            s.source = Source::Space;
            s.touchPos = Centre();
            s.deferredEnd = !spaceHeld;
        } else {
            return;
        }
        s.phase = TouchPhase::Began;
        s.touchDelta = {};
        return;
    }
    // A click inside one frame gives Began, then Ended one frame later at the same place, and that
    // touch is gone in the third.
    if (s.deferredEnd) {
        s.deferredEnd = false;
        s.phase = TouchPhase::Ended;
        s.touchDelta = {};
        return;
    }
    const bool stillHeld = s.source == Source::Mouse ? s.mouseHeld[0] : spaceHeld;
    // The pointer may move on after the release within a frame, so the touch ends where the button
    // came up.
    Vector2 now = s.source == Source::Mouse ? (stillHeld ? s.mouse : s.leftUpAt) : Centre();
    s.touchDelta = now - s.touchPos;
    s.touchPos = now;
    if (!stillHeld)
        s.phase = TouchPhase::Ended;
    else
        s.phase = (s.touchDelta.x != 0 || s.touchDelta.y != 0) ? TouchPhase::Moved : TouchPhase::Stationary;
}

// Lives in the scene so its hook goes when the scene does.
class InputPump final : public Component {};

Ref<InputPump>& Pump() {
    static Ref<InputPump> pump;
    return pump;
}

const bool kReset = StaticResets::Register([] { Input::Reset(); });

}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
// With a GL window, RefreshScreen replaces this size at the next frame; without one it stays, and
// event units then count as pixels.
void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::Warning("Screen::SetSize(" + std::to_string(width) + ", " + std::to_string(height) +
                     "): not a size; kept " + std::to_string(S().width) + "x" + std::to_string(S().height));
        return;
    }
    State& s = S();
    s.width = width;
    s.height = height;
    s.windowHeight = height;
    s.eventScaleX = s.eventScaleY = 1;
}

void Input::Attach(Scene& scene) {
    Ref<InputPump>& pump = Pump();
    // A second pump on the same scene would process the frame's events twice.
    if (pump && &pump->scene() == &scene) return;
    GameObject* go = scene.CreateGameObject("[Input]");
    InputPump* p = go->AddComponent<InputPump>();
    pump = p;
    Ref<InputPump> self = p;
    scene.hooks.pollInput += [self] {
        if (self) ProcessFrame();
    };
}

void Input::ProcessFrame() {
    State& s = S();
    // Before the events, as their positions are converted with the scales it sets.
    RefreshScreen();
    for (int i = 0; i < 3; ++i) s.mouseDown[i] = s.mouseUp[i] = false;
    s.down.clear();
    s.up.clear();
    s.text.clear();
    for (const PlatformEvent& e : EventQueue::Current()) {
        switch (e.type) {
            case PlatformEventType::MouseMotion:
                s.mouse = FromWindow(e.x, e.y);
                break;
            case PlatformEventType::MouseButtonDown:
            case PlatformEventType::MouseButtonUp: {
                s.mouse = FromWindow(e.x, e.y);
                const int b = ButtonIndex(e.button);
                if (b < 0) break;
                const bool isDown = e.type == PlatformEventType::MouseButtonDown;
                if (isDown) {
                    // A press counts when the button was not held; an earlier press in this frame
                    // stays counted, so down, up, down still reports both edges.
                    s.mouseDown[b] = !s.mouseHeld[b] || s.mouseDown[b];
                    if (b == 0) s.leftDownAt = s.mouse;
                } else {
                    s.mouseUp[b] = s.mouseHeld[b] || s.mouseUp[b];
                    if (b == 0) s.leftUpAt = s.mouse;
                }
                s.mouseHeld[b] = isDown;
                break;
            }
            case PlatformEventType::KeyDown:
                if (!Contains(s.held, e.key)) {
                    s.held.push_back(e.key);
                    s.down.push_back(e.key);
                }
                break;
            case PlatformEventType::KeyUp:
                // A release without a known press, such as one after focus was lost, is not
                // reported.
                if (std::erase(s.held, e.key) > 0) s.up.push_back(e.key);
                break;
            case PlatformEventType::TextInput:
                s.text += e.text;
                break;
            case PlatformEventType::WindowResized:
                // Without a GL window to ask (tests), the event's size is all there is.
                if (!(SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentWindow()) && e.x > 0 && e.y > 0)
                    Screen::SetSize(e.x, e.y);
                break;
            case PlatformEventType::Quit:
                s.cancel = true;
                break;
            case PlatformEventType::FocusLost:
            case PlatformEventType::Minimized:
                // Releases would go to another window: nothing stays held.
                s.cancel = true;
                // Let go without adding to up or mouseUp, so GetKeyUp and GetMouseButtonUp do not
                // report these releases.
                for (bool& held : s.mouseHeld) held = false;
                s.held.clear();
                break;
            case PlatformEventType::FocusGained:
            case PlatformEventType::Restored:
                break;
        }
    }
    UpdateTouch();
}

int Input::touchCount() { return S().source == Source::None ? 0 : 1; }

Touch Input::GetTouch(int index) {
    State& s = S();
    Touch t;
    if (index != 0 || s.source == Source::None) {
        // Warned once until Reset, so a call made every frame does not flood the log.
        if (!s.warnedIndex) {
            Log::Warning("Input::GetTouch(" + std::to_string(index) + ") with " +
                         std::to_string(touchCount()) + " touch(es); check touchCount first");
            s.warnedIndex = true;
        }
        return t;
    }
    t.position = s.touchPos;
    t.deltaPosition = s.touchDelta;
    t.phase = s.phase;
    return t;
}

Vector3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0}; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().mouseHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouseUp[b]; }
bool Input::GetKey(int key) { return Contains(S().held, key); }
bool Input::GetKeyDown(int key) { return Contains(S().down, key); }
bool Input::GetKeyUp(int key) { return Contains(S().up, key); }
const std::string& Input::inputString() { return S().text; }

void Input::SetTextInputActive(bool on) {
    State& s = S();
    if (s.textInput == on) return;
    // Set even without video, as UpdateTouch uses it to keep the space bar from acting as a
    // finger.
    s.textInput = on;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    on ? SDL_StartTextInput() : SDL_StopTextInput();
}
bool Input::textInputActive() { return S().textInput; }

void Input::CancelTouches() { S().cancel = true; }

// The reverse of FromWindow, rounded to whole window units: at scale 2 and window height 960,
// (200, 1520) becomes the event (100, 200), while x = 201 becomes 101 and reads back as 202.
void Input::SimulatePointerMove(float x, float y) {
    const State& s = S();
    PlatformEvent e;
    e.type = PlatformEventType::MouseMotion;
    e.x = static_cast<int>(x / s.eventScaleX + 0.5f);
    e.y = s.windowHeight - static_cast<int>(y / s.eventScaleY + 0.5f);
    EventQueue::Push(std::move(e));
}

void Input::SimulatePointer(bool down, float x, float y) {
    const State& s = S();
    SimulatePointerMove(x, y);
    PlatformEvent e;
    e.type = down ? PlatformEventType::MouseButtonDown : PlatformEventType::MouseButtonUp;
    e.button = 1;
    e.x = static_cast<int>(x / s.eventScaleX + 0.5f);
    e.y = s.windowHeight - static_cast<int>(y / s.eventScaleY + 0.5f);
    EventQueue::Push(std::move(e));
}

void Input::SimulateKey(int key, bool down) {
    PlatformEvent e;
    e.type = down ? PlatformEventType::KeyDown : PlatformEventType::KeyUp;
    e.key = key;
    EventQueue::Push(std::move(e));
}

void Input::SimulateText(const std::string& text) {
    PlatformEvent e;
    e.type = PlatformEventType::TextInput;
    e.text = text;
    EventQueue::Push(std::move(e));
}

void Input::Reset() {
    // Read before the state is replaced, which would lose it and leave SDL's text input running.
    const bool wasTyping = S().textInput;
    S() = State{};
    // Forgotten so that the next Attach makes a new pump, even for the same scene.
    Pump().reset();
    if (wasTyping && SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

}  // namespace engine
