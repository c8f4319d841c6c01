#pragma once
// The engine's log: three levels, a level filter, stderr plus a rotating file.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Log = 0, Warning = 1, Error = 2 };

namespace Log {

void Log(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);

// Messages below this level are dropped (sinks and outputs alike).
void SetFilter(LogLevel minimum);
LogLevel Filter();

// Writes to DIR/dashderby.log, rotating to dashderby.log.1 once it passes the size.
void OpenFile(const std::string& directory, std::size_t rotateBytes = 1 << 20);
void CloseFile();
// Silences stderr (tests keep their output readable); sinks and the file still receive.
void SetStderr(bool on);

using Sink = std::function<void(LogLevel, const std::string&)>;
int AddSink(Sink sink);
void RemoveSink(int token);

// Back to defaults: filter Log, stderr on, no file, no sinks.
void Reset();

}  // namespace Log
}  // namespace engine
