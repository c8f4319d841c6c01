#pragma once
// Runs a shell command (the built binary, a tool) and keeps what it printed on standard output.
#include <string>
#include <vector>

namespace testing_support {

struct CommandRun {
    int exitCode = -1;  // -1: it did not start or did not exit normally
    std::string out;
    std::vector<std::string> lines;
};

CommandRun RunCommand(const std::string& command);

}  // namespace testing_support
