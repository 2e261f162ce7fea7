#pragma once
// The system's TLS library (libssl), loaded the first time an https address is used and kept
// for the rest of the run: it costs a few megabytes of memory and a while of start-up that a
// game that stays offline, or talks plain http, need not pay.
#include <string>

namespace native {

class TlsSession {
public:
    // A session over the connected socket `fd` to `host`, its certificate checked against the
    // system's authorities and against the host's name; false, with the reason in problem, if
    // the library is missing or the handshake or the check fails.
    bool Open(int fd, const std::string& host, std::string& problem);
    ~TlsSession();

    // As send/recv: the bytes moved, 0 at the end of the answer, < 0 on failure.
    long Write(const char* data, unsigned long size);
    long Read(char* data, unsigned long size);

private:
    void* ssl_ = nullptr;
};

}  // namespace native
