/*
 * Wraps libsodium for signed requests. InitCrypto has to run first; DecodeBase64 then turns text
 * into raw bytes, and VerifySignature checks a raw key and signature against the message that
 * SignedMessage joins. The functions keep no state of their own, and input of the wrong form comes
 * back as nullopt or false.
 */
#include "server/api/Signature.h"

#include <sodium.h>

#include <stdexcept>

namespace server {

void InitCrypto() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    // Four characters give three bytes, and the extra 3 cover a last group cut short: 88
    // characters get room for 69 bytes, of which a signature fills 64.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Given a place for end, libsodium stops at a foreign character and still reports success, so
    // end must also have reached the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

std::string SignedMessage(std::string_view method, std::string_view target, std::string_view body) {
    std::string message;
    message.reserve(method.size() + target.size() + body.size() + 2);
    message.append(method).append("\n").append(target).append("\n").append(body);
    return message;
}

bool VerifySignature(const std::string& publicKey, std::string_view message, const std::string& signature) {
    // libsodium reads fixed lengths, 32 and 64 bytes, through bare pointers, so the sizes must
    // match first.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

std::string RandomNonce() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // Two digits for each of the 16 bytes, and the terminating zero.
    char text[33];
    sodium_bin2hex(text, sizeof text, bytes, sizeof bytes);
    return text;
}

std::uint32_t RandomSeed() { return randombytes_random(); }

}  // namespace server
