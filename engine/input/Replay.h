#pragma once
// Replays: everything a run takes from outside (the seed, the saved data it started from, each
// frame's length and every platform event with its frame number), so the same build plays the
// run again frame for frame. Recorded and played at the input seam: whatever produced the
// events (a finger, the autopilot, a test) does not matter to the replay.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/platform/Events.h"

namespace engine {

struct ReplayData {
    static constexpr int kFormatVersion = 1;
    std::string contentVersion;  // the game data the run was made with
    std::uint64_t seed = 0;
    // The saved data at boot: kind ('i', 'f', 's'), key, value (floats as their exact text).
    std::vector<std::tuple<char, std::string, std::string>> prefs;
    // Frame lengths: from that frame on, that length (only the changes are kept).
    std::vector<std::pair<long, float>> frameTimes;
    std::vector<std::pair<long, PlatformEvent>> events;
    long frames = 0;
    // A window plays frames before this one as fast as it can (the run before the race).
    long playFrom = 0;
    // The game's own notes (the level, each race's result), checked on playback.
    std::map<std::string, std::string> info;
};

// Writes the replay through a temporary file renamed into place. Returns an error text, or
// empty on success.
std::string SaveReplay(const ReplayData& replay, const std::string& path);
// Reads and checks a replay file; nullopt with the reason in `error` when it is not one, is
// damaged or truncated, or has another format version. The content version is the caller's.
std::optional<ReplayData> LoadReplay(const std::string& path, std::string* error);
// The same on a replay's bytes; `name` is what the error text calls it.
std::optional<ReplayData> ParseReplay(const std::string& bytes, const std::string& name, std::string* error);

// The process-wide recorder and player the Application drives each frame.
class Replay {
public:
    static void StartRecording(std::uint64_t seed, const std::string& contentVersion);
    static void StartPlayback(ReplayData replay);
    static bool recording();
    static bool playing();
    // The frame about to run (counted from the boot).
    static long frame();

    // Start of a frame: the length it runs with (the recorded one on playback).
    static float BeginFrame(float seconds);
    // Playback: the length the next frame will run with.
    static float NextFrameTime();
    // After the frame's platform events are current: kept, or replaced by the recorded ones.
    static void TakeEvents();
    // Playback has run every recorded frame.
    static bool finished();

    // Recording: the game's note under a key, and the frame a window's playback starts at.
    static void SetInfo(const std::string& key, const std::string& value);
    static void SetPlayFrom(long frame);
    // Playback: the note the replay carries under a key, or nullopt.
    static std::optional<std::string> RecordedInfo(const std::string& key);
    // Playback went another way than the record: the run ends with exit code 1.
    static void MarkDiverged(const std::string& why);
    static bool diverged();

    // What was recorded up to now (or the replay being played).
    static const ReplayData& data();
    // Saves what was recorded up to now.
    static std::string Save(const std::string& path);
    static void Reset();
};

}  // namespace engine
