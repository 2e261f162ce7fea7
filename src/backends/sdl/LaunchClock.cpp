/*
 * Reads how long this process has been running, on Linux from the kernel's own record with -1 on
 * failure or elsewhere, and formats the wall clock as text.
 */
#include "backends/sdl/LaunchClock.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#if defined(__linux__)
#include <time.h>
#include <unistd.h>
#endif

namespace launch_clock {
double SecondsSinceStart() {
#if defined(__linux__)
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses; the fields start after the last ')'.
    auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // Skips the parenthesis and the space after it.
    std::istringstream fields(stat.substr(close + 2));
    // Reads 19 fields, 3 to 21, leaving starttime next.
    std::string field;
    // After the name: state is field 3, starttime field 22.
    for (int i = 3; i < 22 && fields >> field;) ++i;
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return -1;
    // Start ticks count from boot, so now must too: tick 12345 at 100 a second is 123.45 s.
    timespec boot{};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return -1;
    double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    double now = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) * 1e-9;
    return now - static_cast<double>(startTicks) / ticks;
#else
    return -1;
#endif
}

std::string UnixTimeNow() {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    char text[40];
    // Padding to six digits keeps 5 microseconds as ".000005".
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(micros / 1000000), static_cast<long long>(micros % 1000000));
    return text;
}
}  // namespace launch_clock
