#pragma once
// The balance lab: `dashderby lab REPORT [--races N] [--seed S] [--out DIR] [--jobs J]`.
// Simulates many isolated headless races in worker processes and writes a CSV and plots per
// report. Returns the process's exit code.
#include <string>
#include <vector>

namespace GameLab {

int Main(const std::vector<std::string>& args);

}  // namespace GameLab
