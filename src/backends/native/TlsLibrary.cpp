/*
 * Runs TLS client sessions over already connected sockets, with libssl opened at run time. The
 * first session's Open triggers Load, which finds the calls and builds one context that later
 * sessions share; its outcome, good or bad, is kept for the run, so a failed load is not tried
 * again. Open sets up a session and does the handshake, and must succeed before Read or Write is
 * used. The socket stays the caller's and has to outlive the session.
 */
#include "backends/native/TlsLibrary.h"

#include <dlfcn.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <climits>

namespace native {
namespace {

// The calls we make, found by name in the loaded library (the headers give their types only:
// the game is not linked against it).
struct Calls {
    decltype(&::TLS_client_method) clientMethod = nullptr;
    decltype(&::SSL_CTX_new) newContext = nullptr;
    decltype(&::SSL_CTX_set_default_verify_paths) systemAuthorities = nullptr;
    decltype(&::SSL_CTX_set_verify) setVerify = nullptr;
    decltype(&::SSL_new) newSession = nullptr;
    decltype(&::SSL_free) freeSession = nullptr;
    decltype(&::SSL_set_fd) setFd = nullptr;
    // Setting the server name is a macro over SSL_ctrl in the headers, so there is no function of
    // that name to look up.
    decltype(&::SSL_ctrl) control = nullptr;
    decltype(&::SSL_set1_host) expectHost = nullptr;
    decltype(&::SSL_connect) handshake = nullptr;
    decltype(&::SSL_get_verify_result) verifyResult = nullptr;
    decltype(&::SSL_read) read = nullptr;
    decltype(&::SSL_write) write = nullptr;
    decltype(&::SSL_shutdown) shutdown = nullptr;

    // Null whenever https cannot be used; Open tests this and passes on `problem`.
    SSL_CTX* context = nullptr;  // one for the run, with the system's authorities
    std::string problem;         // why https cannot be used, when it cannot
};

template <typename F>
bool Find(void* library, const char* name, F& call) {
    call = reinterpret_cast<F>(dlsym(library, name));
    return call != nullptr;
}

Calls Load() {
    Calls calls;
    // RTLD_NOW makes unresolved symbols fail here and not at a later call. The library is not
    // closed after a successful load, since the pointers in Calls lead into it.
    void* library = dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        calls.problem = "https needs the system's TLS library (libssl.so.3), which is not installed";
        return calls;
    }
    const bool found = Find(library, "TLS_client_method", calls.clientMethod) && Find(library, "SSL_CTX_new", calls.newContext) &&
                       Find(library, "SSL_CTX_set_default_verify_paths", calls.systemAuthorities) &&
                       Find(library, "SSL_CTX_set_verify", calls.setVerify) && Find(library, "SSL_new", calls.newSession) &&
                       Find(library, "SSL_free", calls.freeSession) && Find(library, "SSL_set_fd", calls.setFd) &&
                       Find(library, "SSL_ctrl", calls.control) && Find(library, "SSL_set1_host", calls.expectHost) &&
                       Find(library, "SSL_connect", calls.handshake) && Find(library, "SSL_get_verify_result", calls.verifyResult) &&
                       Find(library, "SSL_read", calls.read) && Find(library, "SSL_write", calls.write) &&
                       Find(library, "SSL_shutdown", calls.shutdown);
    if (!found) {
        calls.problem = "the system's TLS library lacks a call the game needs";
        return calls;
    }
    calls.context = calls.newContext(calls.clientMethod());
    if (!calls.context || calls.systemAuthorities(calls.context) != 1) {
        calls.problem = "the system's certificate authorities could not be read";
        calls.context = nullptr;
        return calls;
    }
    // A client's default is to carry on with a certificate that did not verify; this makes the
    // handshake fail instead.
    calls.setVerify(calls.context, SSL_VERIFY_PEER, nullptr);
    return calls;
}

// Loaded once, by whichever request is first (a static's start is thread-safe).
const Calls& Library() {
    static const Calls calls = Load();
    return calls;
}

// libssl counts in int. Moving less than asked is fine, as callers go by the count returned.
int Clamp(unsigned long size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

}  // namespace

bool TlsSession::Open(int fd, const std::string& host, std::string& problem) {
    const Calls& tls = Library();
    if (!tls.context) {
        problem = tls.problem;
        return false;
    }
    SSL* ssl = tls.newSession(tls.context);
    // Kept before the checks, so the destructor frees the session even when Open fails.
    ssl_ = ssl;
    // expectHost ties the certificate to this host; without it a valid certificate for some other
    // name would pass. The control call sends the name in the handshake, so a server with several
    // hosts can pick the right certificate.
    if (!ssl || tls.setFd(ssl, fd) != 1 || tls.expectHost(ssl, host.c_str()) != 1 ||
        tls.control(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str())) != 1) {
        problem = "the TLS session could not be set up";
        return false;
    }
    if (tls.handshake(ssl) != 1) {
        // Tells a refused certificate from any other handshake failure; the number shown is
        // OpenSSL's verify code.
        const long verified = tls.verifyResult(ssl);
        problem = verified != X509_V_OK ? "the server's certificate was refused (" + std::to_string(verified) + ")"
                                        : "the TLS handshake failed";
        return false;
    }
    return true;
}

TlsSession::~TlsSession() {
    if (!ssl_) return;
    const Calls& tls = Library();
    // Sends the closing notice through the socket, which must therefore still be open.
    tls.shutdown(static_cast<SSL*>(ssl_));
    tls.freeSession(static_cast<SSL*>(ssl_));
}

long TlsSession::Write(const char* data, unsigned long size) {
    return Library().write(static_cast<SSL*>(ssl_), data, Clamp(size));
}

long TlsSession::Read(char* data, unsigned long size) {
    const int got = Library().read(static_cast<SSL*>(ssl_), data, Clamp(size));
    // Folds every negative result into -1 and keeps 0 apart, as recv does.
    return got > 0 ? got : (got == 0 ? 0 : -1);
}

}  // namespace native
