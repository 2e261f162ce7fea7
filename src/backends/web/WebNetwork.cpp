/*
 * Sends requests, key making and signing to the page and routes the answers back. Each call takes
 * a number from one shared counter, stores its callback under it and passes the number to the
 * page. The page later calls the matching exported function with that number, which takes the
 * callback out of its map and runs it. The name prompt is different: it waits for the player and
 * answers before Ask returns.
 */
#include "backends/web/WebNetwork.h"

#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "engine/Log.h"

namespace {
// Requests waiting for the page, by number. One thread: no lock.
int nextId = 1;
std::map<int, std::function<void(net::HttpResponse)>> fetches;
std::map<int, std::function<void(std::optional<net::NewKey>)>> keys;
std::map<int, std::function<void(std::optional<std::string>)>> signatures;

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string HeadersJson(const net::HttpRequest& request) {
    std::string json = "{";
    bool first = true;
    auto add = [&](const std::string& name, const std::string& value) {
        json += (first ? "" : ",") + JsonText(name) + ":" + JsonText(value);
        first = false;
    };
    if (request.method != "GET") add("Content-Type", "application/json");
    for (const auto& [name, value] : request.headers) add(name, value);
    return json + "}";
}

// UTF8ToString copies the text during the call, so the caller's temporary strings may go when it
// returns. It stops at a zero byte, so a body holding one would be cut there.
EM_JS(void, match3_fetch, (int id, const char* method, const char* url, const char* headers, const char* body), {
    Module.match3Network.fetch(id, UTF8ToString(method), UTF8ToString(url), UTF8ToString(headers), UTF8ToString(body));
});
EM_JS(void, match3_new_key, (int id), { Module.match3Network.newKey(id); });
// The seed is raw bytes and may contain zeros, hence the explicit length; slice copies it out of
// the program's memory before signing begins.
EM_JS(void, match3_sign, (int id, const char* seed, int seedLength, const char* text), {
    Module.match3Network.sign(id, HEAPU8.slice(seed, seed + seedLength), UTF8ToString(text));
});
// A pointer to the answer (freed by the caller), or null when the player cancelled.
EM_JS(char*, match3_ask, (const char* question, const char* initial), {
    const answer = Module.match3Network.ask(UTF8ToString(question), UTF8ToString(initial));
    if (answer === null || answer === undefined) return 0;
    const bytes = lengthBytesUTF8(answer) + 1;
    const pointer = _malloc(bytes);
    stringToUTF8(answer, pointer, bytes);
    return pointer;
});

class WebHttp : public net::HttpTransport {
public:
    explicit WebHttp(std::string base) : base_(std::move(base)) {}
    void Send(net::HttpRequest request, std::function<void(net::HttpResponse)> done) override {
        const int id = nextId++;
        // Stored before the page is called, so that the number is known whenever the answer comes.
        fetches[id] = std::move(done);
        match3_fetch(id, request.method.c_str(), (base_ + request.path).c_str(), HeadersJson(request).c_str(), request.body.c_str());
    }
    std::string Describe() const override { return base_.empty() ? "this page's server" : base_; }

private:
    std::string base_;
};

class WebKeys : public net::DeviceKeys {
public:
    void Create(std::function<void(std::optional<net::NewKey>)> done) override {
        const int id = nextId++;
        keys[id] = std::move(done);
        match3_new_key(id);
    }
    void Sign(const std::string& secret, const std::string& message, std::function<void(std::optional<std::string>)> done) override {
        const int id = nextId++;
        signatures[id] = std::move(done);
        match3_sign(id, secret.data(), static_cast<int>(secret.size()), message.c_str());
    }
};

// Removes the callback before it runs, so it can start another request freely. An unknown or
// already answered number gives an empty function, and the callers then do nothing.
template <class Map>
typename Map::mapped_type Take(Map& waiting, int id) {
    auto it = waiting.find(id);
    if (it == waiting.end()) return nullptr;
    auto done = std::move(it->second);
    waiting.erase(it);
    return done;
}
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void match3_http_done(int id, int status, const char* body, double retryAfter, const char* failure) {
    auto done = Take(fetches, id);
    if (!done) return;
    net::HttpResponse response;
    response.status = status;
    response.body = body;
    // A negative value means the server named no wait, and the field stays unset.
    if (retryAfter >= 0) response.retryAfter = retryAfter;
    response.failure = failure;
    done(std::move(response));
}
// The page hands bytes over in buffers of its own making, freed once read.
EMSCRIPTEN_KEEPALIVE void match3_key_made(int id, const char* secret, int secretLength, const char* publicKey, int publicLength) {
    auto done = Take(keys, id);
    if (!done) return;
    // Ed25519 seeds and public keys are 32 bytes each; other lengths, such as 0 after a failure,
    // are reported as no key.
    if (secretLength != 32 || publicLength != 32) return done(std::nullopt);
    net::NewKey key{std::string(secret, static_cast<std::size_t>(secretLength)), std::string(publicKey, static_cast<std::size_t>(publicLength))};
    done(std::move(key));
}
EMSCRIPTEN_KEEPALIVE void match3_signed(int id, const char* signature, int length) {
    auto done = Take(signatures, id);
    if (!done) return;
    // An Ed25519 signature is 64 bytes.
    if (length != 64) return done(std::nullopt);
    done(std::string(signature, static_cast<std::size_t>(length)));
}
}

std::unique_ptr<net::HttpTransport> WebNetwork::Connect(const std::string& address, std::string& problem) {
    // Another address must start with http(s) and let this page's origin in (CORS).
    if (!address.empty() && address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        problem = "the address must start with http:// or https://";
        return nullptr;
    }
    // Trailing slashes go, since the request's path is appended directly. An empty address stays
    // empty, which leaves the path relative to the page's own origin.
    std::string base = address;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return std::make_unique<WebHttp>(base);
}

std::unique_ptr<net::DeviceKeys> WebNetwork::Keys() { return std::make_unique<WebKeys>(); }

void WebPrompt::Ask(const std::string& question, const std::string& initial, std::function<void(std::optional<std::string>)> answer) {
    char* text = match3_ask(question.c_str(), initial.c_str());
    // Null is a cancel and gives nullopt, while an empty answer arrives as an empty string.
    if (!text) return answer(std::nullopt);
    // Copied and freed before the callback runs, so nothing leaks whatever the callback does.
    std::string given = text;
    std::free(text);
    answer(std::move(given));
}
