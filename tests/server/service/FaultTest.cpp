// Faults the service must ride out: a crash in the middle of submits, and clients too slow to
// finish a request.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "server/support/Leaderboard.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempDir.h"

namespace server::testing {
namespace {

using nlohmann::json;

// One score sent by a device of its own. The nonce and score are kept so that the same submit can
// be repeated after the crash, and answered tells whether the client saw it accepted before that.
struct Attempt {
    Device device;
    std::string nonce;
    long long score = 0;
    bool answered = false;
};

// Six threads submit until the server is killed under them. A second server then opens the same
// data folder, and each recorded attempt is checked and sent again.
TEST(Fault, AKillMidSubmitLosesNoAcceptedScoreAndCountsNoneTwice) {
    TempDir dir;
    std::vector<std::string> unlimited{"--address-rate", "0", "--player-rate", "0"};
    auto server = std::make_unique<ServerProcess>(dir.path(), unlimited);
    const unsigned short port = server->port();

    std::mutex lock;
    std::vector<std::unique_ptr<Attempt>> attempts;
    std::atomic<int> accepted{0};
    // Starts at the full number of threads instead of being counted up by them, so the waiting
    // loop can't see zero before the first one has begun.
    std::atomic<int> running{6};
    std::vector<std::thread> players;
    for (int t = 0; t < 6; ++t) {
        players.emplace_back([&, t] {
            // Lowers running on every way out of the thread, by return or by exception, so the
            // main thread doesn't wait forever for 150 scores when all players have stopped early.
            struct Done {
                std::atomic<int>& running;
                ~Done() { --running; }
            } done{running};
            try {
                Leaderboard board(port);
                for (int n = 0;; ++n) {
                    auto attempt = std::make_unique<Attempt>();
                    // Thread 2's sixth attempt scores 3005. With a new device for each attempt,
                    // that score is the player's only one and so must be their best.
                    attempt->score = 1000 + t * 1000 + n;
                    if (board.Register(attempt->device).status != 201) return;
                    attempt->nonce = board.Nonce(attempt->device);
                    if (attempt->nonce.empty()) return;
                    // The plain pointer stays valid after the move, because the vector may shift
                    // its unique_ptrs but not the attempts they own.
                    Attempt* mine = attempt.get();
                    {
                        std::lock_guard<std::mutex> guard(lock);
                        // Listed before it is sent, so a submit whose answer the crash swallows is
                        // still known and settled later.
                        attempts.push_back(std::move(attempt));
                    }
                    const HttpAnswer answer = board.Submit(mine->device, mine->nonce, mine->score, "only");
                    if (answer.status != 200) return;
                    std::lock_guard<std::mutex> guard(lock);
                    // Set under the same lock as the count and before it, so once accepted reads
                    // 150, at least 150 attempts are marked as answered.
                    mine->answered = true;
                    ++accepted;
                }
            } catch (const std::exception&) {
                // The server went away under this player: what was sent is settled below.
            }
        });
    }
    while (accepted < 150 && running > 0) std::this_thread::yield();
    server->Kill();
    // After the joins no thread touches the list, so it is read below without the lock.
    for (std::thread& player : players) player.join();

    server = std::make_unique<ServerProcess>(dir.path(), unlimited);
    Leaderboard board(server->port());
    std::size_t answeredBefore = 0;
    for (const auto& attempt : attempts) {
        if (attempt->answered) {
            ++answeredBefore;
            // Accepted before the crash: still there.
            const HttpAnswer rank = board.Get("/v1/boards/main/rank?span=all&player=" + attempt->device.playerId);
            ASSERT_EQ(rank.status, 200) << "lost " << attempt->device.playerId;
            EXPECT_EQ(rank.Json()["entry"]["score"], attempt->score);
        }
        // The game resends whatever it has no answer for; sending the answered ones too
        // shows a resend counts once.
        const HttpAnswer resent = board.Submit(attempt->device, attempt->nonce, attempt->score, "only");
        // Whether the first server stored this score or not, the resend must succeed: a stored one
        // is recognised, a lost one counts now.
        ASSERT_EQ(resent.status, 200) << resent.body;
        EXPECT_EQ(resent.Json()["best"]["all"], attempt->score);
    }
    EXPECT_GE(answeredBefore, 150u);
    // Each attempt has its own player and all were resent, so the board must hold exactly as many
    // entries as there are attempts. A lost score would make it fewer.
    EXPECT_EQ(board.Get("/v1/boards/main/top?span=all").Json()["total"], attempts.size());
    EXPECT_EQ(board.Get("/v1/boards/main/top?span=day").Json()["total"], attempts.size());
}

int ConnectLoopback(unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Returns -1 on failure with the socket closed; otherwise the caller owns the descriptor and
    // closes it.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // A bound on the test itself should the server never hang up.
    timeval wait{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

TEST(Fault, AClientTooSlowToSendItsRequestIsCutOffAndOthersAreServed) {
    TempDir dir;
    ServerProcess server(dir.path(), {"--timeout-ms", "300"});
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        const int fd = ConnectLoopback(server.port());
        ASSERT_GE(fd, 0);
        // The blank line that ends the headers is missing, so the server has to go on waiting for
        // the rest.
        const std::string half = "GET /v1/boards/main/top HTTP/1.1\r\nHost: x\r\n";
        ASSERT_EQ(send(fd, half.data(), half.size(), 0), static_cast<ssize_t>(half.size()));
        slow.push_back(fd);
    }
    // Served while the slow ones hang on.
    Leaderboard board(server.port());
    EXPECT_EQ(board.Get("/v1/boards/main/top").status, 200);
    for (int fd : slow) {
        char byte = 0;
        // Zero means the server closed the connection in order. If the receive timeout ran out,
        // recv would give -1 and the check would fail instead of hanging.
        const ssize_t got = recv(fd, &byte, 1, 0);
        EXPECT_EQ(got, 0) << "the server did not hang up on a slow client";
        close(fd);
    }
    EXPECT_EQ(board.Get("/v1/boards/main/top").status, 200);
}

}  // namespace
}  // namespace server::testing
