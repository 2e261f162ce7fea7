#pragma once
// Device signatures: Ed25519 over METHOD "\n" PATH "\n" BODY, in standard padded Base64.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// libsodium's one-time set-up; safe to call from any thread, any number of times.
void InitCrypto();

std::optional<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);

std::string SignedMessage(std::string_view method, std::string_view target, std::string_view body);
bool VerifySignature(const std::string& publicKey, std::string_view message, const std::string& signature);

// 16 random bytes as 32 lowercase hex digits, and a random seed for a game.
std::string RandomNonce();
std::uint32_t RandomSeed();

}  // namespace server
