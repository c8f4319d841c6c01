/*
 * Formats each message that passes the filter, sends it to stderr and the log file, then hands it
 * to the sinks. All settings live in one State guarded by its mutex. Write does its output under
 * that lock but calls copies of the sinks after releasing it. The file's size is counted as lines
 * are written, and reaching the limit moves the file aside and starts a new one.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

namespace engine::Log {
namespace {

struct State {
    std::mutex mutex;
    LogLevel filter = LogLevel::Log;
    bool toStderr = true;
    std::string filePath;
    std::ofstream file;
    std::size_t fileBytes = 0;
    std::size_t rotateBytes = 1 << 20;
    int nextToken = 1;
    std::vector<std::pair<int, Sink>> sinks;
};

State& state() {
    // Built on first use, so logging also works from another file's static initialisers.
    static State s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
        default: return "";
    }
}

void rotateIfNeeded(State& s) {
    // Tested after a line is written, so the line that reaches the limit stays in the old file.
    // With a limit of 100, a file at 95 bytes takes a line of 9 characters plus newline, reaches
    // 105 and is rotated.
    if (!s.file.is_open() || s.fileBytes < s.rotateBytes) return;
    s.file.close();
    std::error_code ec;
    // Replaces an earlier ".1" file, so one older file is kept at most. The stream is closed first
    // because some platforms refuse to rename an open file.
    std::filesystem::rename(s.filePath, s.filePath + ".1", ec);
    s.file.open(s.filePath, std::ios::out | std::ios::trunc);
    s.fileBytes = 0;
}

}  // namespace

void Write(LogLevel level, std::string_view message) {
    State& s = state();
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        if (level < s.filter) return;
        std::string line = std::string(prefix(level)) + std::string(message);
        if (s.toStderr) std::fprintf(stderr, "%s\n", line.c_str());
        if (s.file.is_open()) {
            s.file << line << '\n';
            // Flushed per line, so the last messages are already handed to the system if the
            // process crashes.
            s.file.flush();
            s.fileBytes += line.size() + 1;
            rotateIfNeeded(s);
        }
        sinks.reserve(s.sinks.size());
        for (auto& [token, sink] : s.sinks) sinks.push_back(sink);
    }
    // Outside the lock so a sink may log or unsubscribe.
    std::string text(message);
    for (auto& sink : sinks) sink(level, text);
}

void Log(std::string_view message) { Write(LogLevel::Log, message); }
void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Error(std::string_view message) { Write(LogLevel::Error, message); }

void SetFilter(LogLevel minimum) {
    std::lock_guard lock(state().mutex);
    state().filter = minimum;
}

LogLevel Filter() {
    std::lock_guard lock(state().mutex);
    return state().filter;
}

void OpenFile(const std::string& directory, std::size_t rotateBytes) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.file.close();
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    s.filePath = (std::filesystem::path(directory) / "dashderby.log").string();
    s.rotateBytes = rotateBytes;
    s.file.open(s.filePath, std::ios::out | std::ios::app);
    // The file is opened for appending, so counting starts from what it already holds. One that is
    // already at the limit is rotated at once.
    s.fileBytes = s.file.is_open() ? static_cast<std::size_t>(std::filesystem::file_size(s.filePath, ec)) : 0;
    if (ec) s.fileBytes = 0;
    rotateIfNeeded(s);
}

void CloseFile() {
    std::lock_guard lock(state().mutex);
    state().file.close();
}

void SetStderr(bool on) {
    std::lock_guard lock(state().mutex);
    state().toStderr = on;
}

int AddSink(Sink sink) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    int token = s.nextToken++;
    s.sinks.emplace_back(token, std::move(sink));
    return token;
}

void RemoveSink(int token) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // A Write that has already copied its sinks still calls the removed one for that message.
    std::erase_if(s.sinks, [token](const auto& entry) { return entry.first == token; });
}

// nextToken is left alone, so a token from before the reset can't remove a sink added after it.
void Reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.filter = LogLevel::Log;
    s.toStderr = true;
    s.file.close();
    s.sinks.clear();
}

}  // namespace engine::Log
