// match3-server: the shared leaderboard, and the web build's files when given --static.
#include <cstdio>

#include "server/ServerOptions.h"

int main(int argc, char** argv) {
    const server::ParsedOptions parsed = server::ParseServerOptions(argc, argv);
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.error ? stderr : stdout);
        return parsed.error ? 2 : 0;
    }
    std::fputs("match3-server: not serving yet\n", stderr);
    return 1;
}
