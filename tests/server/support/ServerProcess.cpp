#include "server/support/ServerProcess.h"

#include "server/support/SharedStoreDatabase.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace server::testing {

std::string ServerProcess::StoreName() {
    const char* store = std::getenv("MATCH3_TEST_STORE");
    return store && *store ? store : "embedded";
}

ServerProcess::ServerProcess(const std::filesystem::path& dataDir, std::vector<std::string> extraArgs) {
    std::vector<std::string> args{MATCH3_SERVER_BINARY, "--listen", "127.0.0.1:0", "--data", dataDir.string(),
                                  "--threads", "8"};
    // A test that names its own store gets just that; the others get the environment's.
    if (std::find(extraArgs.begin(), extraArgs.end(), "--store") == extraArgs.end()) {
        args.push_back("--store");
        args.push_back(StoreName());
        if (const char* storeArgs = std::getenv("MATCH3_TEST_STORE_ARGS")) {
            std::istringstream words(storeArgs);
            for (std::string word; words >> word;) args.push_back(word);
        }
        if (StoreName() == "postgres") {
            args.push_back("--pg");
            args.push_back(SharedStoreDatabaseFor(dataDir));
        }
    }
    // The service tests submit made-up scores: games are replayed only where a test asks.
    if (std::find(extraArgs.begin(), extraArgs.end(), "--replay") == extraArgs.end()) {
        args.push_back("--replay");
        args.push_back("off");
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        // The server's log goes beside its data, for a failing test to be read afterwards.
        const std::string log = (dataDir / "server.log").string();
        if (FILE* file = std::fopen(log.c_str(), "a")) dup2(fileno(file), STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    // The server says where it listens on its first line.
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out[0]);
    const std::size_t colon = line.rfind(':');
    if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
        Kill();
        throw std::runtime_error("match3-server did not start: \"" + line + "\"");
    }
    port_ = static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
}

void ServerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

ServerProcess::~ServerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace server::testing
