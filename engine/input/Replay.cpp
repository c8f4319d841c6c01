/*
 * Records a run's outside input into one shared State and later feeds it back, or moves it to and
 * from a checksummed JSON file. StartRecording or StartPlayback replaces the State. Each frame
 * then calls BeginFrame for its length and TakeEvents for its events, in that order, because
 * TakeEvents advances the frame number that both use. Save writes the recording through
 * SaveReplay. LoadReplay passes a file's bytes to ParseReplay, which checks them before
 * StartPlayback gets the data.
 */
#include "engine/input/Replay.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/prefs/PlayerPrefs.h"

namespace engine {
namespace {

// The first line of every replay file; the JSON body follows.
constexpr const char* kMagic = "dashderby-replay";

// SaveReplay and ParseReplay must get the same number for the same text, so changing either
// constant makes existing replays fail their checksum. The unsigned multiply wraps by design.
std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Zero-padded to 16 digits, so 255 gives 00000000000000ff; the buffer's 17th byte holds the
// terminator.
std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Builds everything but the checksum. The JSON object keeps its keys sorted, so dumping the parsed
// body again gives the text that was hashed, whatever order the keys are set in here.
nlohmann::json Body(const ReplayData& r) {
    nlohmann::json j;
    j["content"] = r.contentVersion;
    j["seed"] = std::to_string(r.seed);  // 64 bits do not fit every JSON reader's numbers
    j["frames"] = r.frames;
    j["play_from"] = r.playFrom;
    nlohmann::json prefs = nlohmann::json::array();
    // The kind goes in as a one-letter string, because a bare char would be stored as a number.
    for (const auto& [kind, key, value] : r.prefs) prefs.push_back({std::string(1, kind), key, value});
    j["prefs"] = std::move(prefs);
    nlohmann::json times = nlohmann::json::array();
    // Widening a float to double is exact, so ParseReplay's cast back gives the same frame length.
    for (const auto& [frame, dt] : r.frameTimes) times.push_back({frame, static_cast<double>(dt)});
    j["frame_times"] = std::move(times);
    nlohmann::json events = nlohmann::json::array();
    for (const auto& [frame, e] : r.events) {
        // Columns 0 to 3 are the same for every kind and the rest depend on it. Space pressed at
        // frame 12 becomes [12, type, x, y, 32, false]. EventFrom reads by position, so both
        // switches must change together.
        nlohmann::json row = {frame, static_cast<int>(e.type), e.x, e.y};
        // Only what the event's kind uses, so a race stays a few kilobytes.
        switch (e.type) {
            case PlatformEventType::MouseButtonDown:
            case PlatformEventType::MouseButtonUp: row.push_back(e.button); break;
            case PlatformEventType::MouseMotion: row.push_back(e.dx), row.push_back(e.dy); break;
            case PlatformEventType::KeyDown:
            case PlatformEventType::KeyUp: row.push_back(e.key), row.push_back(e.repeat); break;
            case PlatformEventType::TextInput: row.push_back(e.text); break;
            default: break;
        }
        events.push_back(std::move(row));
    }
    j["events"] = std::move(events);
    j["info"] = r.info;
    return j;
}

// A whole number that fits T; a fraction or a huge number is a damaged file, and converting one
// without looking is undefined.
template <typename T>
T Whole(const nlohmann::json& v) {
    // Unsigned values are compared as unsigned first, since one above the int64 maximum would turn
    // negative in the signed path below. For T = int, 3000000000 is refused here.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            throw std::runtime_error("number out of range");
        return static_cast<T>(v.get<std::uint64_t>());
    }
    // JSON's 2.0 counts as a float and is refused too, even though its value is whole.
    if (!v.is_number_integer()) throw std::runtime_error("not a whole number");
    const std::int64_t n = v.get<std::int64_t>();
    if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        n > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        throw std::runtime_error("number out of range");
    return static_cast<T>(n);
}

// Saved values are replayed through stoi/stof, so they are checked here, where a refusal is
// still a clear message rather than an exception in the middle of a start-up.
void CheckSavedValue(char kind, const std::string& value) {
    if (kind == 's') return;
    std::size_t used = 0;
    if (kind == 'i') {
        (void)std::stoi(value, &used);
    } else {
        const float f = std::stof(value, &used);
        if (!std::isfinite(f)) throw std::runtime_error("saved number is not finite");
    }
    // stoi and stof stop at the first character they cannot use: "12abc" gives used = 2 against a
    // size of 5.
    if (used != value.size()) throw std::runtime_error("saved number has trailing characters");
}

// Reads the row that Body wrote; column 0, the frame, is left to the caller. A missing column
// makes at() throw, which ParseReplay turns into an error text.
PlatformEvent EventFrom(const nlohmann::json& row) {
    PlatformEvent e;
    const int type = Whole<int>(row.at(1));
    // WindowResized serves as the highest known kind, so a kind added after it in the enum is
    // refused until this bound moves.
    if (type < 0 || type > static_cast<int>(PlatformEventType::WindowResized)) throw std::runtime_error("unknown event kind");
    e.type = static_cast<PlatformEventType>(type);
    e.x = Whole<int>(row.at(2));
    e.y = Whole<int>(row.at(3));
    switch (e.type) {
        case PlatformEventType::MouseButtonDown:
        case PlatformEventType::MouseButtonUp: e.button = Whole<int>(row.at(4)); break;
        case PlatformEventType::MouseMotion: e.dx = Whole<int>(row.at(4)), e.dy = Whole<int>(row.at(5)); break;
        case PlatformEventType::KeyDown:
        case PlatformEventType::KeyUp: e.key = Whole<int>(row.at(4)), e.repeat = row.at(5).get<bool>(); break;
        case PlatformEventType::TextInput: e.text = row.at(4).get<std::string>(); break;
        default: break;
    }
    return e;
}

// Everything the recorder and player remember between calls. Starting either one assigns a fresh
// State, so no cursor or flag carries over from an earlier run.
struct State {
    enum class Mode { Off, Recording, Playing } mode = Mode::Off;
    ReplayData data;
    // Advanced only by TakeEvents, so it names the same frame from BeginFrame until the events are
    // taken.
    long frame = 0;
    // No real frame length is negative, so the first recorded frame differs from this and gets an
    // entry.
    float lastFrameTime = -1;
    // Playback cursors into data.events and data.frameTimes. They only move forward, so each entry
    // is used once.
    std::size_t nextEvent = 0;
    std::size_t nextTime = 0;
    // The length played until the first recorded entry falls due.
    float playTime = 1.0f / 60.0f;
    bool diverged = false;
    std::vector<PlatformEvent> scratch;
};

// Built on first use, so it is ready even when another file's static initialiser gets here first.
State& S() {
    static State s;
    return s;
}

const bool kReset = StaticResets::Register([] { Replay::Reset(); });

}  // namespace

std::string SaveReplay(const ReplayData& replay, const std::string& path) {
    // The checksum covers the body without its own key; ParseReplay removes that key before
    // hashing again.
    nlohmann::json body = Body(replay);
    const std::string text = body.dump();
    body["checksum"] = Hex(Fnv1a(text));
    const std::filesystem::path target(path);
    std::error_code ec;
    // A failure here is not reported by itself; opening the temporary file then fails and gives
    // the error text.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // The process id keeps two processes that save to the same path out of each other's temporary
    // file. It sits beside the target, so the rename normally stays within one file system.
    const std::string temporary = path + ".part-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot write " + temporary;
        out << kMagic << ' ' << ReplayData::kFormatVersion << '\n' << body.dump() << '\n';
        // Flushing pushes buffered bytes out now, so a full disk shows in the stream state before
        // the rename.
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, ec);
            return "cannot write " + temporary;
        }
    }
    // The stream was closed at the end of its block, so the complete file is what gets moved.
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return "cannot move the replay into place at " + path;
    }
    return {};
}

std::optional<ReplayData> LoadReplay(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    return ParseReplay(bytes.str(), path, error);
}

// Checks go from cheap to detailed: header, format version, JSON shape, checksum, then each field.
// Throws from the field checks are caught below, so bad content comes back as nullopt with a
// reason.
std::optional<ReplayData> ParseReplay(const std::string& bytes, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ReplayData> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::istringstream in(bytes);
    std::string header;
    std::getline(in, header);
    std::istringstream hs(header);
    std::string magic;
    int version = 0;
    // A missing or unreadable version leaves 0, which is not the current format and is refused.
    hs >> magic >> version;
    if (magic != kMagic) return fail(path + " is not a replay");
    if (version != ReplayData::kFormatVersion)
        return fail(path + " is a replay of format " + std::to_string(version) + "; this build reads format " +
                    std::to_string(ReplayData::kFormatVersion));
    std::stringstream rest;
    rest << in.rdbuf();
    // With exceptions off, a syntax error gives a discarded value, tested next.
    nlohmann::json body = nlohmann::json::parse(rest.str(), nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("checksum"))
        return fail(path + " is truncated or damaged");
    // Copied out before the erase, which would destroy the original.
    const nlohmann::json sum = body["checksum"];
    body.erase("checksum");
    if (!sum.is_string() || sum.get<std::string>() != Hex(Fnv1a(body.dump())))
        return fail(path + " is damaged or was edited (its checksum does not match)");
    try {
        ReplayData r;
        r.contentVersion = body.at("content").get<std::string>();
        r.seed = std::stoull(body.at("seed").get<std::string>());
        r.frames = Whole<long>(body.at("frames"));
        r.playFrom = Whole<long>(body.at("play_from"));
        for (const auto& p : body.at("prefs")) {
            const std::string kind = p.at(0).get<std::string>();
            if (kind != "i" && kind != "f" && kind != "s") throw std::runtime_error("bad saved-data kind");
            r.prefs.emplace_back(kind[0], p.at(1).get<std::string>(), p.at(2).get<std::string>());
            CheckSavedValue(kind[0], std::get<2>(r.prefs.back()));
        }
        for (const auto& t : body.at("frame_times"))
        {
            // Written as a negated range so that NaN, which fails both comparisons, is refused as
            // well.
            const double dt = t.at(1).get<double>();
            // Checked as a double: a length past float's range cannot even be converted.
            if (!(dt > 0 && dt < 10)) throw std::runtime_error("bad frame length");
            r.frameTimes.emplace_back(Whole<long>(t.at(0)), static_cast<float>(dt));
        }
        for (const auto& e : body.at("events")) r.events.emplace_back(Whole<long>(e.at(0)), EventFrom(e));
        r.info = body.at("info").get<std::map<std::string, std::string>>();
        // Playback needs at least one length, while a replay of zero frames is accepted.
        if (r.frames < 0 || r.frameTimes.empty()) throw std::runtime_error("no frames");
        // Repeated on the narrowed floats: 1e-60 passes as a double but becomes 0 as a float.
        for (const auto& [frame, dt] : r.frameTimes)
            if (!(dt > 0 && dt < 10)) throw std::runtime_error("bad frame length");
        // TakeEvents walks the list once from the front, so an event behind a later frame would be
        // delivered late. Equal frame numbers are fine: one frame can hold several events.
        for (std::size_t i = 1; i < r.events.size(); ++i)
            if (r.events[i].first < r.events[i - 1].first) throw std::runtime_error("events out of order");
        return r;
    } catch (const std::exception& ex) {
        return fail(path + " is damaged (" + ex.what() + ")");
    }
}

// Copies the saved data as it stands at this call, so call it before the run changes any of it and
// before the first BeginFrame.
void Replay::StartRecording(std::uint64_t seed, const std::string& contentVersion) {
    State& s = S();
    s = State{};
    s.mode = State::Mode::Recording;
    s.data.seed = seed;
    s.data.contentVersion = contentVersion;
    std::vector<std::tuple<char, std::string, std::string>> prefs;
    for (const auto& [key, value] : PlayerPrefs::Store().Entries()) {
        if (const int* i = std::get_if<int>(&value)) {
            prefs.emplace_back('i', key, std::to_string(*i));
        } else if (const float* f = std::get_if<float>(&value)) {
            char buf[32];
            // Nine significant digits bring any finite float back exactly: 0.1f is written as
            // 0.100000001.
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*f));
            prefs.emplace_back('f', key, buf);
        } else {
            prefs.emplace_back('s', key, std::get<std::string>(value));
        }
    }
    // Sorting by key makes the order independent of how the store iterates.
    std::sort(prefs.begin(), prefs.end(), [](const auto& a, const auto& b) { return std::get<1>(a) < std::get<1>(b); });
    s.data.prefs = std::move(prefs);
}

// Replaces the current saved data with the recorded set. The stoi and stof calls rely on values
// that CheckSavedValue has accepted, as those from ParseReplay have been.
void Replay::StartPlayback(ReplayData replay) {
    State& s = S();
    s = State{};
    s.mode = State::Mode::Playing;
    s.data = std::move(replay);
    // The run starts from the saved data it was recorded with, and nothing else.
    PlayerPrefs::DeleteAll();
    for (const auto& [kind, key, value] : s.data.prefs) {
        if (kind == 'i')
            PlayerPrefs::SetInt(key, std::stoi(value));
        else if (kind == 'f')
            PlayerPrefs::SetFloat(key, std::stof(value));
        else
            PlayerPrefs::SetString(key, value);
    }
}

bool Replay::recording() { return S().mode == State::Mode::Recording; }
bool Replay::playing() { return S().mode == State::Mode::Playing; }
long Replay::frame() { return S().frame; }

// Peeks without moving the cursor, so the next BeginFrame still finds the entry. With entries (0,
// 0.016) and (5, 0.033), a call after frame 4's TakeEvents sees frame 5 and gives 0.033.
float Replay::NextFrameTime() {
    const State& s = S();
    if (s.nextTime < s.data.frameTimes.size() && s.data.frameTimes[s.nextTime].first <= s.frame)
        return s.data.frameTimes[s.nextTime].second;
    return s.playTime;
}

// Recording stores a length only when it changes: 0.016, 0.016, 0.033 become (0, 0.016) and (2,
// 0.033). Playback holds the last due length until the next entry and ignores the argument.
float Replay::BeginFrame(float seconds) {
    State& s = S();
    if (s.mode == State::Mode::Recording) {
        // Compared exactly, since even a tiny difference must be replayed.
        if (seconds != s.lastFrameTime) {
            s.data.frameTimes.emplace_back(s.frame, seconds);
            s.lastFrameTime = seconds;
        }
        return seconds;
    }
    if (s.mode == State::Mode::Playing) {
        while (s.nextTime < s.data.frameTimes.size() && s.data.frameTimes[s.nextTime].first <= s.frame)
            s.playTime = s.data.frameTimes[s.nextTime++].second;
        return s.playTime;
    }
    return seconds;
}

void Replay::TakeEvents() {
    State& s = S();
    if (s.mode == State::Mode::Recording) {
        for (const PlatformEvent& e : EventQueue::Current()) s.data.events.emplace_back(s.frame, e);
        // The count is brought up to date every frame, so Save can be called in the middle of a
        // run.
        s.data.frames = ++s.frame;
        return;
    }
    if (s.mode != State::Mode::Playing) return;
    // Live input has no say in a replay; only closing the window still counts.
    s.scratch.clear();
    for (const PlatformEvent& e : EventQueue::Current())
        if (e.type == PlatformEventType::Quit) s.scratch.push_back(e);
    while (s.nextEvent < s.data.events.size() && s.data.events[s.nextEvent].first <= s.frame)
        s.scratch.push_back(s.data.events[s.nextEvent++].second);
    // Readers of the queue see the recorded events as if they were live, after any live Quit.
    EventQueue::ReplaceCurrent(s.scratch);
    ++s.frame;
}

// With frames = 3, frames 0, 1 and 2 run and the third TakeEvents makes this true. It is false
// whenever nothing is playing.
bool Replay::finished() { return S().mode == State::Mode::Playing && S().frame >= S().data.frames; }

// Ignored unless recording, so callers need not check the mode; SetPlayFrom does the same.
void Replay::SetInfo(const std::string& key, const std::string& value) {
    if (recording()) S().data.info[key] = value;
}

void Replay::SetPlayFrom(long frame) {
    if (recording()) S().data.playFrom = frame;
}

std::optional<std::string> Replay::RecordedInfo(const std::string& key) {
    if (!playing()) return std::nullopt;
    auto it = S().data.info.find(key);
    if (it == S().data.info.end()) return std::nullopt;
    return it->second;
}

// Only the first reason is logged, since later differences often follow from it. The flag holds
// until the next start or Reset.
void Replay::MarkDiverged(const std::string& why) {
    if (!S().diverged) Log::Error("replay diverged: " + why);
    S().diverged = true;
}

bool Replay::diverged() { return S().diverged; }

const ReplayData& Replay::data() { return S().data; }

// Recording goes on afterwards, so a later call can save a longer run.
std::string Replay::Save(const std::string& path) {
    if (!recording()) return "nothing is being recorded";
    return SaveReplay(S().data, path);
}

void Replay::Reset() { S() = State{}; }

}  // namespace engine
