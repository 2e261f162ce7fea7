#pragma once
// The web game's way online (page.js's match3Network). Requests go through the browser's
// fetch to the page's own server or another address. The device's key is Web Crypto's
// Ed25519 (a secure page only: https, or this machine). The player's name is asked with the
// browser's own prompt, which suits a phone. Answers come back from the page's promises on
// the main thread, outside any frame.
#include "engine/Services.h"
#include "engine/net/Network.h"

class WebNetwork : public net::Network {
public:
    // address "" is the page's own server (the same origin).
    std::unique_ptr<net::HttpTransport> Connect(const std::string& address, std::string& problem) override;
    std::unique_ptr<net::DeviceKeys> Keys() override;
};

class WebPrompt : public TextPrompt {
public:
    void Ask(const std::string& question, const std::string& initial,
             std::function<void(std::optional<std::string>)> answer) override;
};
