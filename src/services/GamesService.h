#pragma once
// The game's side of a games-services client: configure and activate it, sign the local
// player in, report a score to a leaderboard, open a leaderboard's screen or the screen of
// all of them, sign out. A backend (a native adapter, or the local stand-in) implements
// Backend; the game calls the free functions and the activated Client.
//
// Backends may answer on threads of their own. Every completion callback given here runs on
// the main thread, at the start of a frame after the backend has answered.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace games {

// No option is set by the game; the backend's own settings hold the application identifier.
struct Configuration {
    bool requestServerAuthCode = false;
};

using Done = std::function<void(bool success)>;

class Backend {
public:
    virtual ~Backend() = default;
    virtual void Initialize(const Configuration& configuration) = 0;
    virtual void EnableDebugLog(bool enabled) = 0;
    // False when the client cannot be activated here.
    virtual bool Activate() = 0;
    virtual void Authenticate(Done done) = 0;
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId, Done done) = 0;
    virtual void ShowLeaderboard(const std::string& leaderboardId) = 0;
    virtual void ShowAllLeaderboards() = 0;
    virtual void SignOut() = 0;
};

// The activated client: the handle that Activate returns, the same one every time.
class Client {
public:
    explicit Client(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}
    void Authenticate(Done done);
    void ReportScore(std::int64_t score, const std::string& leaderboardId, Done done);
    void ShowLeaderboard(const std::string& leaderboardId) { backend_->ShowLeaderboard(leaderboardId); }
    void ShowAllLeaderboards() { backend_->ShowAllLeaderboards(); }

private:
    std::shared_ptr<Backend> backend_;
};

Configuration DefaultConfiguration();
void Initialize(const Configuration& configuration);
void EnableDebugLog(bool enabled);
// Makes the client the active one and returns it; null when activation failed.
std::shared_ptr<Client> Activate();
// The active client, or null before activation.
std::shared_ptr<Client> Active();
// Signs out through the backend, activated or not.
void SignOut();

// The backend in use: the local stand-in unless another was installed.
Backend& ActiveBackend();
// Installs a backend (the active client goes with the old one); returns the previous one.
std::shared_ptr<Backend> Install(std::shared_ptr<Backend> backend);

}  // namespace games
