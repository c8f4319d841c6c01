/*
 * Reads the popen pipe to its end, then takes the shell's exit code from pclose and splits the
 * collected text into lines.
 */
#include "support/Command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>

namespace testing_support {

CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) run.out += buffer.data();
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(run.out);
    // Blank lines are kept but a final newline adds none: "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

}  // namespace testing_support
