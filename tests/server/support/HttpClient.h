#pragma once
// A blocking HTTP/1.1 client for the service tests: one connection, kept alive between calls.
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace server::testing {

struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string ErrorCode() const {
        const nlohmann::json parsed = Json();
        return parsed.is_object() && parsed.contains("error") ? parsed["error"].value("code", "") : "";
    }
};

class HttpClient {
public:
    explicit HttpClient(unsigned short port);
    ~HttpClient();
    HttpAnswer Send(const std::string& method, const std::string& target, const std::string& body = "",
                    const std::map<std::string, std::string>& headers = {});
    // Bytes as they are, for malformed requests; reads one answer (status 0: the server closed).
    HttpAnswer SendRaw(const std::string& bytes);

private:
    struct State;
    std::unique_ptr<State> state_;
    unsigned short port_;
    void Connect();
};

}  // namespace server::testing
