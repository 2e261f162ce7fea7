#pragma once
// The calls a game makes, spoken over HTTP to a running server, for the service tests.
#include <string>

#include "server/support/Device.h"
#include "server/support/HttpClient.h"

namespace server::testing {

class Leaderboard {
public:
    explicit Leaderboard(unsigned short port) : http_(port) {}

    HttpAnswer Register(Device& device, const std::string& name = "") {
        nlohmann::json body{{"public_key", device.PublicKeyBase64()}};
        if (!name.empty()) body["name"] = name;
        HttpAnswer answer = http_.Send("POST", "/v1/players", body.dump());
        if (answer.status == 200 || answer.status == 201) device.playerId = answer.Json()["player_id"];
        return answer;
    }
    HttpAnswer Signed(const Device& device, const std::string& method, const std::string& target,
                      const std::string& body) {
        return http_.Send(method, target, body,
                          {{"X-Player", device.playerId}, {"X-Signature", device.Sign(method, target, body)}});
    }
    // A fresh nonce for the main board ("" when refused).
    std::string Nonce(const Device& device) {
        const HttpAnswer answer = Signed(device, "POST", "/v1/games", R"({"board":"main"})");
        return answer.status == 201 ? answer.Json()["nonce"].get<std::string>() : "";
    }
    HttpAnswer Submit(const Device& device, const std::string& nonce, long long score, const std::string& submitId) {
        const nlohmann::json body{{"board", "main"}, {"nonce", nonce}, {"score", score}, {"submit_id", submitId}};
        return Signed(device, "POST", "/v1/scores", body.dump());
    }
    // A new game and its score in one go.
    HttpAnswer Play(const Device& device, long long score, const std::string& submitId) {
        return Submit(device, Nonce(device), score, submitId);
    }
    HttpAnswer Get(const std::string& target) { return http_.Send("GET", target); }
    HttpClient& http() { return http_; }

private:
    HttpClient http_;
};

}  // namespace server::testing
