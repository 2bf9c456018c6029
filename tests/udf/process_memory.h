// The test process's own memory, as the kernel counts it.
#pragma once

#include <fstream>
#include <string>

namespace zv::udf::test {

// A line of /proc/self/status in MiB ("VmRSS:" now, "VmHWM:" the peak); -1 without it.
inline long StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    const std::string k(key);
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(k, 0) == 0) return std::stol(line.substr(k.size())) / 1024;
    return -1;
}

// Starts the peak ("VmHWM:") again from the memory held now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace zv::udf::test
