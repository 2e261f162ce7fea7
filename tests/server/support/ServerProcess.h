#pragma once
// match3-server as a child process on a free loopback port, with its data in a folder the
// test owns. The store comes from MATCH3_TEST_STORE (embedded by default); the flags a shared
// store needs come from MATCH3_TEST_STORE_ARGS (split at spaces), so one suite runs against
// every store.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace server::testing {

class ServerProcess {
public:
    ServerProcess(const std::filesystem::path& dataDir, std::vector<std::string> extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    unsigned short port() const { return port_; }
    // SIGKILL, as a crash would; the destructor then only reaps.
    void Kill();
    // The store the suite runs against, as the environment names it.
    static std::string StoreName();

private:
    pid_t pid_ = -1;
    unsigned short port_ = 0;
};

}  // namespace server::testing
