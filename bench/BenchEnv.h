#pragma once
// What the frame benchmarks read of their environment: settings by variable, the machine's
// load printed beside the figures, and the process's CPU time.

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace bench {

inline int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}
inline void SetDefaultEnv(const char* name, const char* value) {
    if (!std::getenv(name)) setenv(name, value, 0);
}
// The load averages over 1, 5 and 15 minutes, as /proc gives them.
inline std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}
inline double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace bench
