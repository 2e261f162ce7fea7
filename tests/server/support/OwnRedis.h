/*
 * Runs a redis-server daemon in a temporary folder and controls it through the pid file kept
 * there. The constructor picks the port and folder once, so a Start after Kill comes back at the
 * same address. Start and Kill both poll Answers, which opens a new connection for each probe, to
 * learn when the server is up or gone. The destructor kills the server and removes the folder.
 */
#pragma once
// A Redis of one test's own on a free loopback port, which the test can kill (nothing saved,
// as a crash would) and start again empty.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "server/store/shared/RedisConnection.h"
#include "server/store/shared/StoreErrors.h"

namespace server::testing {

class OwnRedis {
public:
    OwnRedis()
        : dir_(std::filesystem::temp_directory_path() / ("match3-redis-" + std::to_string(std::random_device{}()))),
          port_(FreePort()) {
        std::filesystem::create_directories(dir_);
        Start();
    }
    ~OwnRedis() {
        // Comes before the folder is removed, because Kill finds the process through the pid file
        // in it.
        Kill();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    OwnRedis(const OwnRedis&) = delete;
    OwnRedis& operator=(const OwnRedis&) = delete;

    void Start() {
        const std::string command = "redis-server --bind 127.0.0.1 --port " + std::to_string(port_) +
                                    " --save '' --appendonly no --daemonize yes --dir " + dir_.string() +
                                    " --pidfile " + (dir_ / "pid").string() + " --logfile " + (dir_ / "log").string();
        if (std::system(command.c_str()) != 0) throw std::runtime_error("redis-server did not start");
        // The daemonizing command can return before the server accepts connections, so up to 100
        // probes are made, 50 ms apart, about 5 seconds of waiting.
        for (int i = 0; i < 100; ++i) {
            if (Answers()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("the test's Redis did not answer");
    }
    void Kill() {
        std::ifstream in(dir_ / "pid");
        pid_t pid = 0;
        if (!(in >> pid) || pid <= 0) return;
        kill(pid, SIGKILL);
        // Gone once it refuses connections (a daemon's zombie may linger where nothing reaps it).
        for (int i = 0; i < 100 && Answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // With the pid file gone a second Kill does nothing, so the destructor can't signal a pid
        // the system has since reused.
        std::filesystem::remove(dir_ / "pid");
    }
    bool Answers() const {
        try {
            shared::RedisConnection c(where());
            return c.command({"PING"}).text == "PONG";
        } catch (const shared::StoreUnreachable&) {
            return false;
        }
    }
    shared::RedisEndpoint where() const { return {"127.0.0.1", port_}; }
    std::string address() const { return where().text(); }

private:
    static int FreePort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // Port 0 makes the kernel choose a free port, which getsockname then reads back.
        const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0;
        close(s);
        if (!ok) throw std::runtime_error("no free port");
        return ntohs(a.sin_port);
    }

    std::filesystem::path dir_;
    int port_;
};

}  // namespace server::testing
