/*
 * Sends one HTTP/1.1 request over a fresh connection and turns the bytes that come back into a
 * response. ExchangeOnce checks the request for line breaks, connects, starts TLS for a secure
 * address, writes the request text, then reads until Complete says the answer is whole or the
 * connection yields no more. ParseAnswer then reads the gathered bytes again from the start,
 * through the same ReadHead and Unchunked that Complete uses, so both agree on where an answer
 * ends. A failure at any of these steps comes back as text in the response's failure field.
 */
#include "backends/native/HttpExchange.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>

#include "backends/native/HttpWorker.h"
#include "backends/native/TlsLibrary.h"

namespace native {
namespace {

// Header names are matched without regard to case, so ReadHead lowers them first. The cast to
// unsigned char matters: std::tolower is undefined for a negative char.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A header line cannot be allowed to end early and start another.
bool OneLine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

// What is known of an answer from its head, once the head has come.
struct Head {
    // Offset in the raw answer of the first byte after the blank line.
    std::size_t bodyAt = 0;
    // Unset is not the same as 0: with no length the body runs until the connection ends, with 0
    // it is empty.
    std::optional<std::size_t> length;  // Content-Length
    bool chunked = false;
};

// Fills in the status and Retry-After as it goes, so a failure can leave `answer` half written;
// callers pass a scratch response. For "HTTP/1.1 200 OK", "Content-Length: 2" and the body "hi",
// the blank line is found at 34, bodyAt is 38, and the answer is whole at 40 bytes.
std::optional<Head> ReadHead(const std::string& raw, net::HttpResponse& answer, std::string& problem) {
    const auto end = raw.find("\r\n\r\n");
    if (end == std::string::npos) {
        problem = "the answer ended inside its headers";
        return std::nullopt;
    }
    Head head;
    head.bodyAt = end + 4;
    const auto statusEnd = raw.find("\r\n");
    const std::string status = raw.substr(0, statusEnd);
    int code = 0;
    // The three status digits sit at offsets 9 to 11, right after "HTTP/1.1 ", hence the least
    // length of 12.
    if (status.rfind("HTTP/1.", 0) != 0 || status.size() < 12 ||
        std::from_chars(status.data() + 9, status.data() + 12, code).ec != std::errc() || code < 100 || code > 999) {
        problem = "the answer is not HTTP";
        return std::nullopt;
    }
    answer.status = code;
    // `end` is also where the last header line stops, so a line break is found for every line
    // begun before it. With no headers at all, `at` starts past `end` and the loop is skipped.
    for (std::size_t at = statusEnd + 2; at < end;) {
        const auto lineEnd = raw.find("\r\n", at);
        const std::string line = raw.substr(at, lineEnd - at);
        at = lineEnd + 2;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = Lower(Trimmed(line.substr(0, colon)));
        const std::string value = Trimmed(line.substr(colon + 1));
        if (name == "content-length") {
            std::size_t length = 0;
            if (std::from_chars(value.data(), value.data() + value.size(), length).ec != std::errc()) {
                problem = "the answer's length is not a number";
                return std::nullopt;
            }
            head.length = length;
        } else if (name == "transfer-encoding") {
            head.chunked = Lower(value).find("chunked") != std::string::npos;
        } else if (name == "retry-after") {
            // Retry-After may also be a date; that does not parse as a number and is passed over,
            // whereas an unreadable Content-Length fails the whole answer.
            double seconds = 0;
            if (std::from_chars(value.data(), value.data() + value.size(), seconds).ec == std::errc() && seconds >= 0)
                answer.retryAfter = seconds;
        }
    }
    return head;
}

// The chunked body from `at`; nothing while the last chunk has not come.
std::optional<std::string> Unchunked(const std::string& raw, std::size_t at, std::string& problem) {
    // Sizes are hexadecimal and parsing stops at the first other character, so anything after the
    // size on its line is ignored. "5", "hello", "0", each ending in a line break, gives "hello".
    // Nothing is returned both for a body cut short and for a broken one; only the broken one sets
    // `problem`, which is how Complete tells them apart.
    std::string body;
    for (;;) {
        const auto lineEnd = raw.find("\r\n", at);
        if (lineEnd == std::string::npos) return std::nullopt;
        std::size_t size = 0;
        const char* first = raw.data() + at;
        if (std::from_chars(first, raw.data() + lineEnd, size, 16).ec != std::errc()) {
            problem = "the answer's chunks are broken";
            return std::nullopt;
        }
        at = lineEnd + 2;
        if (size == 0) return body;
        // The 2 is the line break that closes each chunk's data.
        if (raw.size() < at + size + 2) return std::nullopt;
        body.append(raw, at, size);
        at += size + 2;
    }
}

// Whether `raw` holds the whole answer yet (it may also end when the server closes).
bool Complete(const std::string& raw) {
    net::HttpResponse scratch;
    std::string problem;
    if (raw.find("\r\n\r\n") == std::string::npos) return false;
    const auto head = ReadHead(raw, scratch, problem);
    if (!head) return true;  // nothing more will mend it
    // Chunked is asked before the length, in the same order as ParseAnswer. A broken chunk counts
    // as complete, so that reading stops and ParseAnswer reports it.
    if (head->chunked) return Unchunked(raw, head->bodyAt, problem).has_value() || !problem.empty();
    if (head->length) return raw.size() >= head->bodyAt + *head->length;
    // These two statuses carry no body, so the head is all there is. Any other answer with neither
    // length nor chunks is whole only when the connection ends.
    return scratch.status == 204 || scratch.status == 304;
}

// A socket connected to the address within `seconds`, or -1 with the reason.
int Connect(const ServiceAddress& address, int seconds, std::string& problem) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int failed = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); failed != 0) {
        problem = std::string("the host is not known: ") + gai_strerror(failed);
        return -1;
    }
    // Frees the whole address list on every way out, while `at` walks it.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(found, freeaddrinfo);
    problem = "the connection was refused";
    for (addrinfo* at = found; at; at = at->ai_next) {
        // Non-blocking, so that connect returns at once and poll bounds the wait, for each address
        // in turn. Close-on-exec keeps the socket out of any program the process starts.
        const int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, at->ai_addr, at->ai_addrlen) != 0 && errno == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            if (poll(&wait, 1, seconds * 1000) == 1) {
                // poll reports the socket writable when the attempt has ended either way; SO_ERROR
                // says which.
                int error = 0;
                socklen_t size = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                errno = error;
            } else {
                errno = ETIMEDOUT;
            }
        } else {
            errno = 0;
        }
        if (errno == 0) {
            // Back to blocking: the reads, writes and TLS handshake that follow expect it, and
            // rely on the socket's own time limits.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        problem = errno == ETIMEDOUT ? "the connection timed out" : std::string("the connection failed: ") + std::strerror(errno);
        close(fd);
    }
    return -1;
}

// The connection's two ways of carrying bytes: the socket itself, or TLS over it.
class Link {
public:
    // Takes over the socket: the destructor closes it.
    explicit Link(int fd) : fd_(fd) {}
    ~Link() {
        // Ending the TLS session still writes to the socket, so it has to go before the close.
        tls_.reset();
        close(fd_);
    }
    // Must come before any byte is sent. The session stays in place even when Open fails, so after
    // false the link is only fit to be dropped.
    bool StartTls(const std::string& host, std::string& problem) {
        tls_ = std::make_unique<TlsSession>();
        return tls_->Open(fd_, host, problem);
    }
    bool WriteAll(const std::string& data) {
        for (std::size_t at = 0; at < data.size();) {
            // Either call may take only part of the data, so the loop goes on from what was sent.
            // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE.
            const long sent = tls_ ? tls_->Write(data.data() + at, data.size() - at)
                                   : send(fd_, data.data() + at, data.size() - at, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            at += static_cast<std::size_t>(sent);
        }
        return true;
    }
    long Read(char* into, std::size_t size) { return tls_ ? tls_->Read(into, size) : recv(fd_, into, size, 0); }

private:
    int fd_;
    std::unique_ptr<TlsSession> tls_;
};

// Expects names and values already checked for line breaks. The port joins the Host line only when
// it is not the scheme's own, such as 8080 for http. "Connection: close" lets the end of the
// connection mark the end of a body, and "identity" is asked for because nothing here
// decompresses. A POST with an empty body still sends a Content-Length of 0.
std::string RequestText(const ServiceAddress& address, const net::HttpRequest& request) {
    const bool defaultPort = address.port == (address.secure ? 443 : 80);
    std::string text = request.method + " " + address.prefix + request.path + " HTTP/1.1\r\n";
    text += "Host: " + address.host + (defaultPort ? "" : ":" + std::to_string(address.port)) + "\r\n";
    text += "Connection: close\r\nAccept-Encoding: identity\r\n";
    for (const auto& [name, value] : request.headers) text += name + ": " + value + "\r\n";
    if (!request.body.empty() || request.method != "GET")
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(request.body.size()) + "\r\n";
    return text + "\r\n" + request.body;
}

}  // namespace

bool ParseAnswer(const std::string& raw, net::HttpResponse& answer, std::string& problem) {
    // Built apart and moved over at the end, so a failed parse leaves the caller's `answer` as it
    // was.
    net::HttpResponse parsed;
    const auto head = ReadHead(raw, parsed, problem);
    if (!head) return false;
    if (head->chunked) {
        auto body = Unchunked(raw, head->bodyAt, problem);
        if (!body) {
            if (problem.empty()) problem = "the answer ended inside its body";
            return false;
        }
        parsed.body = std::move(*body);
    } else if (head->length) {
        if (raw.size() < head->bodyAt + *head->length) {
            problem = "the answer ended inside its body";
            return false;
        }
        // Bytes beyond the stated length are dropped.
        parsed.body = raw.substr(head->bodyAt, *head->length);
    } else {
        parsed.body = raw.substr(head->bodyAt);
    }
    answer = std::move(parsed);
    return true;
}

net::HttpResponse ExchangeOnce(const ServiceAddress& address, const net::HttpRequest& request, const ExchangeLimits& limits) {
    net::HttpResponse answer;
    const auto fail = [&](const std::string& why) {
        answer = net::HttpResponse{};
        answer.failure = "no answer from " + address.Url() + " (" + why + ")";
        return answer;
    };
    // Checked before connecting: a line break in any of these would let one value add header lines
    // of its own.
    if (!OneLine(request.method) || !OneLine(request.path) ||
        std::any_of(request.headers.begin(), request.headers.end(),
                    [](const auto& header) { return !OneLine(header.first) || !OneLine(header.second); }))
        return fail("the request has a line break where none may be");
    std::string problem;
    const int fd = Connect(address, limits.connectSeconds, problem);
    if (fd < 0) return fail(problem);
    Link link(fd);
    // Set before TLS starts, so the handshake is bounded too. The limit holds for each wait on the
    // socket, not for the exchange as a whole.
    timeval limit{limits.answerSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (address.secure && !link.StartTls(address.host, problem)) return fail(problem);
    if (!link.WriteAll(RequestText(address, request))) return fail("the request could not be sent");
    std::string raw;
    char buffer[16384];
    while (!Complete(raw)) {
        const long got = link.Read(buffer, sizeof buffer);
        // A receive limit that runs out shows as EAGAIN. If part of an answer has come,
        // ParseAnswer judges that part instead.
        if (got < 0 && raw.empty()) return fail(errno == EAGAIN || errno == EWOULDBLOCK ? "no answer in time" : "the connection broke");
        if (got <= 0) break;  // the server closed: the answer is what came
        raw.append(buffer, static_cast<std::size_t>(got));
    }
    if (raw.empty()) return fail("the server closed the connection without answering");
    if (!ParseAnswer(raw, answer, problem)) return fail(problem);
    return answer;
}

}  // namespace native
