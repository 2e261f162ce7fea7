/*
 * Makes up a whole board in memory, then hands it to the store in one Load call. Players and
 * scores come first, then request bodies with their nonces, then signatures on several threads,
 * then the requests file, and the load last. The first players get real key pairs and the rest
 * random bytes, so only the first ones can sign. Scores, nonces and periods share one reading of
 * the clock, which keeps them consistent.
 */
#include "server/BenchLoad.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "server/PlayerId.h"
#include "server/api/Names.h"
#include "server/api/Signature.h"

namespace server {

std::string LoadBench(ScoreStore& store, const Clock& clock, const BenchLoadPlan& plan) {
    InitCrypto();
    const auto started = std::chrono::steady_clock::now();
    const std::int64_t now = clock.NowMs();
    // There can be no more signers than players: 1000 signers with 50 players become 50.
    const std::size_t signers = std::min(plan.signers, plan.players);
    BulkLoad load;
    load.board = plan.board;
    load.players.reserve(plan.players);
    load.scores.reserve(plan.players);
    std::vector<std::string> secretKeys(signers);
    std::mt19937_64 random(std::random_device{}());
    const auto periods = PeriodsOf(now);
    for (std::size_t i = 0; i < plan.players; ++i) {
        Player player;
        player.id = MakePlayerId();
        player.name = DefaultName(player.id);
        player.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        if (i < signers) {
            secretKeys[i].resize(crypto_sign_SECRETKEYBYTES);
            crypto_sign_keypair(reinterpret_cast<unsigned char*>(player.publicKey.data()),
                                reinterpret_cast<unsigned char*>(secretKeys[i].data()));
        } else {
            // Players who never sign need no working key: random bytes stand in.
            randombytes_buf(player.publicKey.data(), player.publicKey.size());
        }
        load.players.push_back(std::move(player));
        // Scores of the shape the bot plays: many around the middle, few high ones.
        const auto score = static_cast<std::int64_t>(std::gamma_distribution<double>(4.0, 4500.0)(random));
        load.scores.push_back(BulkLoad::Score{i, std::min<std::int64_t>(score, 200'000), now, periods, {}});
    }
    struct Request {
        std::size_t signer;
        std::string body;
        std::string signature;
    };
    std::vector<Request> prepared;
    prepared.reserve(signers > 0 ? plan.requests : 0);
    std::vector<std::string> records;
    for (const BenchLoadPlan::Game& game : plan.games) records.push_back(",\"record\":\"" + EncodeBase64(game.record) + "\"");
    // Requests go round the signers: with 3 signers, requests 0 to 6 belong to 0, 1, 2, 0, 1, 2,
    // 0. Without signers nothing is prepared, which also keeps r % signers from dividing by zero.
    for (std::size_t r = 0; r < plan.requests && signers > 0; ++r) {
        const std::size_t signer = r % signers;
        const Nonce nonce{RandomNonce(), load.players[signer].id, plan.board, RandomSeed(), now};
        // The store has to know the nonce a request names, so each one is loaded along with the
        // players.
        load.nonces.push_back(nonce);
        const std::size_t game = plan.games.empty() ? 0 : r % plan.games.size();
        // Score and record share one index, so a submit claims the score of the game it carries.
        // Without games the score is random, from 0 to 59999, and the body holds no record.
        const std::int64_t score = plan.games.empty() ? static_cast<std::int64_t>(random() % 60000) : plan.games[game].score;
        prepared.push_back(Request{signer,
                                   "{\"board\":\"" + plan.board + "\",\"nonce\":\"" + nonce.value + "\",\"score\":" +
                                       std::to_string(score) + ",\"submit_id\":\"bench-" + std::to_string(r) + "\"" +
                                       (records.empty() ? std::string() : records[game]) + "}",
                                   {}});
    }
    // Signing is most of the preparation: every core takes a share.
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> signing;
    for (unsigned w = 0; w < workers; ++w) {
        signing.emplace_back([&, w] {
            // Each worker steps by the number of workers: of 4, number 1 signs requests 1, 5, 9
            // and so on. No two touch the same element and prepared no longer grows, so no lock is
            // needed.
            for (std::size_t r = w; r < prepared.size(); r += workers) {
                // The signature covers the exact bytes of the body, so the body must not change
                // after this.
                const std::string message = SignedMessage("POST", "/v1/scores", prepared[r].body);
                std::string signature(crypto_sign_BYTES, '\0');
                crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     reinterpret_cast<const unsigned char*>(secretKeys[prepared[r].signer].data()));
                prepared[r].signature = EncodeBase64(signature);
            }
        });
    }
    for (std::thread& thread : signing) thread.join();
    if (!plan.requestsFile.empty()) {
        std::ofstream requests(plan.requestsFile, std::ios::trunc);
        for (const Request& request : prepared) {
            requests << load.players[request.signer].id << '\t' << request.signature << '\t' << request.body << '\n';
        }
        // Flushing brings buffered write errors to light before the store is loaded.
        if (!requests.flush()) throw std::runtime_error("cannot write " + plan.requestsFile);
    }
    const auto generated = std::chrono::steady_clock::now();
    store.Load(load);
    const auto loaded = std::chrono::steady_clock::now();
    using ms = std::chrono::milliseconds;
    // The generation time includes signing and writing the file.
    return "loaded " + std::to_string(plan.players) + " players and " + std::to_string(load.nonces.size()) +
           " nonces in " + std::to_string(std::chrono::duration_cast<ms>(loaded - generated).count()) +
           " ms (generated in " + std::to_string(std::chrono::duration_cast<ms>(generated - started).count()) + " ms)";
}

}  // namespace server
