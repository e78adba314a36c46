/*
 * Builds verifying TLS client sessions on a socket the caller owns, calling OpenSSL through a
 * table of loaded functions. NewVerifyingTlsSession makes a context, fills its trust store,
 * attaches a custom BIO that carries the descriptor and ties the session to the host; the
 * handshake is left to the caller. From then on OpenSSL moves its bytes through BioWrite and
 * BioRead. TlsFailureText needs the session for its verify result, so it has to run before
 * FreeTlsSession.
 */
#include "mail/SmtpTls.h"

#include "mail/OpenSslLibrary.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>

namespace {

// OpenSSL's socket BIO writes with write(), which raises SIGPIPE when the
// server has gone; a process that mails must survive that, so this BIO sends
// with MSG_NOSIGNAL.
int BioWrite(BIO* bio, const char* data, int size) {
    const OpenSslFunctions& ssl = LoadedOpenSsl();
    const int fd = *static_cast<int*>(ssl.BIO_get_data(bio));
    // A retry flag left from an earlier call would make a hard error look like a socket that is
    // merely not ready.
    ssl.BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
    const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        ssl.BIO_set_flags(bio, BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY);
    return int(n);
}

int BioRead(BIO* bio, char* data, int size) {
    const OpenSslFunctions& ssl = LoadedOpenSsl();
    const int fd = *static_cast<int*>(ssl.BIO_get_data(bio));
    ssl.BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
    // A hang-up gives 0 with no retry flag, which OpenSSL takes as the end of the stream, not as a
    // wait.
    const ssize_t n = ::recv(fd, data, size_t(size), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        ssl.BIO_set_flags(bio, BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
    return int(n);
}

long BioCtrl(BIO*, int command, long, void*) {
    // OpenSSL flushes during the handshake and treats 0 as a failure. Nothing is buffered here, so
    // 1 is true at once.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioDestroy(BIO* bio) {
    const OpenSslFunctions& ssl = LoadedOpenSsl();
    // Frees only the heap copy of the descriptor's number; the socket stays open for its owner.
    delete static_cast<int*>(ssl.BIO_get_data(bio));
    ssl.BIO_set_data(bio, nullptr);
    return 1;
}

BIO_METHOD* SocketMethod(const OpenSslFunctions& ssl) {
    // Built once, on the first call, and shared by all later sessions. A null result is kept as
    // well.
    static BIO_METHOD* method = [&ssl] {
        BIO_METHOD* m =
            ssl.BIO_meth_new(ssl.BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "qmaru socket");
        if (m) {
            ssl.BIO_meth_set_write(m, BioWrite);
            ssl.BIO_meth_set_read(m, BioRead);
            ssl.BIO_meth_set_ctrl(m, BioCtrl);
            ssl.BIO_meth_set_destroy(m, BioDestroy);
        }
        return m;
    }();
    return method;
}

bool IsAddressLiteral(const std::string& host) {
    unsigned char buf[16];
    // 16 bytes hold an IPv6 address, the longer of the two forms.
    return ::inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

} // namespace

bool UseTrustStore(SSL_CTX* ctx, std::string* error) {
    const OpenSslFunctions& ssl = LoadedOpenSsl();
    const char* file = std::getenv("SSL_CERT_FILE");
    const char* dir = std::getenv("SSL_CERT_DIR");
    file = file && *file ? file : nullptr;
    dir = dir && *dir ? dir : nullptr;
    if (!file && !dir) return ssl.SSL_CTX_set_default_verify_paths(ctx) == 1;
    // OpenSSL's default paths would add the named store to the system's; a
    // user who names one means that one alone.
    if (ssl.SSL_CTX_load_verify_locations(ctx, file, dir) == 1) return true;
    // Empties OpenSSL's error queue, so that a later TlsFailureText does not report this failure
    // as its own.
    ssl.ERR_clear_error();
    if (error)
        *error = std::string("Certificate store cannot be read: ") +
                 (file ? "SSL_CERT_FILE=" + std::string(file) : "SSL_CERT_DIR=" + std::string(dir));
    return false;
}

SSL* NewVerifyingTlsSession(int fd, const std::string& host, std::string* error) {
    const OpenSslFunctions* loaded = LoadOpenSsl(error);
    if (!loaded) return nullptr;
    const OpenSslFunctions& tls = *loaded;
    SSL_CTX* ctx = tls.SSL_CTX_new(tls.TLS_client_method());
    if (!ctx) return nullptr;
    tls.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    // SMTP frames its own data: a server that hangs up without a TLS goodbye
    // has simply closed the connection.
    tls.SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Without this a client completes the handshake even when the certificate does not verify.
    tls.SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (!UseTrustStore(ctx, error)) {
        tls.SSL_CTX_free(ctx);
        return nullptr;
    }
    SSL* ssl = tls.SSL_new(ctx);
    tls.SSL_CTX_free(ctx); // the session holds its own reference
    if (!ssl) return nullptr;
    // On a non-blocking socket a write may take only part of the data, and the retry may come from
    // a buffer at another address, which OpenSSL otherwise rejects.
    tls.SSL_ctrl(ssl, SSL_CTRL_MODE,
                 SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, nullptr);
    BIO_METHOD* method = SocketMethod(tls);
    BIO* bio = method ? tls.BIO_new(method) : nullptr;
    if (!bio) {
        tls.SSL_free(ssl);
        return nullptr;
    }
    tls.BIO_set_data(bio, new int(fd));
    // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
    tls.BIO_set_init(bio, 1);
    // The session now owns the BIO for both directions, so from here SSL_free alone also releases
    // it and, through BioDestroy, the descriptor's copy.
    tls.SSL_set_bio(ssl, bio, bio);
    bool named;
    if (IsAddressLiteral(host)) {
        // An address is checked against the certificate's IP entries. No server name is sent,
        // since that extension carries only DNS names.
        named = tls.X509_VERIFY_PARAM_set1_ip_asc(tls.SSL_get0_param(ssl), host.c_str()) == 1;
    } else {
        // "*.example.com" may still match, but "mail*.example.com" may not.
        tls.SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // The server name indication; OpenSSL's SSL_set_tlsext_host_name spelled out.
        named = tls.SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                             const_cast<char*>(host.c_str())) == 1 &&
                tls.SSL_set1_host(ssl, host.c_str()) == 1;
    }
    // A session without its host check would accept a trusted certificate issued for some other
    // host, so it is not handed out.
    if (!named) {
        tls.SSL_free(ssl);
        return nullptr;
    }
    return ssl;
}

void FreeTlsSession(SSL* ssl) {
    if (ssl) LoadedOpenSsl().SSL_free(ssl);
}

std::string TlsFailureText(SSL* ssl) {
    const OpenSslFunctions* tls = LoadOpenSsl();
    if (!tls) return "TLS handshake failed";
    // The verify result comes first because it names the cause, such as an expired certificate,
    // where the queue would only say that verification failed. A null session goes straight to the
    // queue.
    const long verify = ssl ? tls->SSL_get_verify_result(ssl) : X509_V_OK;
    if (verify != X509_V_OK) {
        tls->ERR_clear_error();
        return std::string("Certificate not trusted: ") +
               tls->X509_verify_cert_error_string(verify);
    }
    const unsigned long code = tls->ERR_get_error();
    tls->ERR_clear_error();
    const char* reason = code ? tls->ERR_reason_error_string(code) : nullptr;
    return std::string("TLS handshake failed") + (reason ? std::string(": ") + reason : "");
}
