// One raw HTTP request into the leaderboard server's parsing and its calls: Beast's parser
// with the server's limits, the query and JSON handling, the signature checks, the store, and
// the static site's path rules. The first byte chooses whether the harness signs the request
// as a registered device (so the fuzzer reaches the bodies of signed calls). Every answer is
// one of the documented statuses with a JSON body, and nothing throws.
#include <utility>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "server/Log.h"
#include "server/api/Api.h"
#include "server/api/Signature.h"
#include "server/http/StaticFiles.h"
#include "server/store/embedded/EmbeddedStore.h"

namespace {

namespace http = boost::beast::http;

// Time stands still, so an input meets the same clock whenever the fuzzer runs.
class FixedClock final : public server::Clock {
public:
    std::int64_t NowMs() const override { return 1'798'329'600'000; }
};

// One server for the whole process: the store is not emptied between inputs, so a request can meet
// what earlier requests stored.
struct Harness {
    Harness() {
        server::SetLogQuiet(true);
        server::InitCrypto();
        // A scratch folder in memory where there is one: every write is a synchronous commit.
        const std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        // The process id keeps fuzzers running side by side apart; removing the folder first
        // clears what an earlier process with the same id left.
        folder = base / ("match3-fuzz-server-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "site");
        std::ofstream(folder / "site" / "index.html") << "<html>";
        std::ofstream(folder / "site" / "game.js") << "js";
        std::ofstream(folder / "site" / "game.js.br") << "br";
        store = std::make_unique<server::EmbeddedStore>(folder / "board.db");
        server::ApiSettings settings;
        settings.addressRate = 0;
        settings.playerRate = 0;
        api = std::make_unique<server::Api>(*store, clock, settings);
        files = std::make_unique<server::StaticFiles>(folder / "site");
        publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        secretKey.resize(crypto_sign_SECRETKEYBYTES);
        // libsodium reads 32 seed bytes and the literal has 33 characters; a much shorter one
        // would be read past its end.
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 reinterpret_cast<unsigned char*>(secretKey.data()),
                                 reinterpret_cast<const unsigned char*>("a fixed seed for the fuzzer's key"));
        // Registers through the same Api, so signed requests name a player the store knows. An
        // answer without a player_id string throws here.
        const server::ApiResponse registered = api->Handle(server::ApiRequest{
            "POST", "/v1/players", nlohmann::json{{"public_key", server::EncodeBase64(publicKey)}}.dump(), "", "", "", "f"});
        playerId = nlohmann::json::parse(registered.body)["player_id"];
    }
    // Members would go only after this body, so the Api is dropped by hand before the store it
    // works on, and the store before its folder is removed.
    ~Harness() {
        api.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }

    // Method, target and body are signed, so they must be final before the call. A detached
    // signature is always 64 bytes, so no length is asked for.
    std::string Sign(const server::ApiRequest& request) const {
        const std::string message = server::SignedMessage(request.method, request.target, request.body);
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             reinterpret_cast<const unsigned char*>(secretKey.data()));
        return server::EncodeBase64(signature);
    }

    std::filesystem::path folder;
    FixedClock clock;
    std::unique_ptr<server::EmbeddedStore> store;
    std::unique_ptr<server::Api> api;
    std::unique_ptr<server::StaticFiles> files;
    std::string publicKey, secretKey, playerId;
};

Harness& TheHarness() {
    static Harness harness;
    return harness;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Harness& harness = TheHarness();
    const bool sign = data[0] & 1;
    http::request_parser<http::string_body> parser;
    parser.body_limit(16 * 1024);
    // Without eager, put stops after the header and a request with a body would not be done here.
    parser.eager(true);
    boost::beast::error_code error;
    parser.put(boost::asio::buffer(data + 1, size - 1), error);
    // No more bytes will come, so a body cut short, say four bytes where Content-Length is 10,
    // ends at the return below.
    if (!error && !parser.is_done()) parser.put_eof(error);
    if (error || !parser.is_done()) return 0;  // the server answers these 400 or 413 itself
    const auto& request = parser.get();
    server::ApiRequest call;
    call.method = std::string(request.method_string());
    call.target = std::string(request.target());
    call.body = request.body();
    call.player = std::string(request["X-Player"]);
    call.signature = std::string(request["X-Signature"]);
    call.origin = std::string(request[http::field::origin]);
    call.address = "fuzz";
    if (sign) {
        call.player = harness.playerId;
        call.signature = harness.Sign(call);
    }
    // The query is cut off: /game.js?v=2 is looked up as /game.js, and without a question mark
    // substr keeps the whole target. The result is dropped: only a crash or an exception counts
    // here.
    if (call.target.rfind("/v1/", 0) != 0) {
        harness.files->Resolve(call.target.substr(0, call.target.find('?')), std::string(request[http::field::accept_encoding]));
        return 0;
    }
    const server::ApiResponse answer = harness.api->Handle(call);
    static const std::set<int> kStatuses{200, 201, 204, 400, 401, 404, 405, 409, 410, 413, 422, 429, 503};
    FUZZ_CHECK(kStatuses.count(answer.status) == 1);
    if (answer.status != 204) {
        // With exceptions off, text that is not JSON gives a discarded value, which is no object
        // and fails the next check.
        const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
        FUZZ_CHECK(body.is_object());
        // Holds both ways: a 404 without error fails, and so does a 200 with it.
        FUZZ_CHECK((answer.status >= 400) == body.contains("error"));
    }
    return 0;
}
