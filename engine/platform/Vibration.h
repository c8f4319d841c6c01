#pragma once
// The phone's vibration motor. Desktop has none: a request is a debug log line. Tests count the
// requests.
namespace engine {

class Vibration {
public:
    static void Vibrate();
    // Requests since the last reset (the app resets it at boot).
    static int requestCount();
    static void Reset();
};

}  // namespace engine
