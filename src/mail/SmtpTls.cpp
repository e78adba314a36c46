#include "mail/SmtpTls.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

namespace {

// OpenSSL's socket BIO writes with write(), which raises SIGPIPE when the
// server has gone; a process that mails must survive that, so this BIO sends
// with MSG_NOSIGNAL.
int BioWrite(BIO* bio, const char* data, int size) {
    const int fd = *static_cast<int*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return int(n);
}

int BioRead(BIO* bio, char* data, int size) {
    const int fd = *static_cast<int*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::recv(fd, data, size_t(size), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return int(n);
}

long BioCtrl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioDestroy(BIO* bio) {
    delete static_cast<int*>(BIO_get_data(bio));
    BIO_set_data(bio, nullptr);
    return 1;
}

BIO_METHOD* SocketMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "qmaru socket");
        if (m) {
            BIO_meth_set_write(m, BioWrite);
            BIO_meth_set_read(m, BioRead);
            BIO_meth_set_ctrl(m, BioCtrl);
            BIO_meth_set_destroy(m, BioDestroy);
        }
        return m;
    }();
    return method;
}

bool IsAddressLiteral(const std::string& host) {
    unsigned char buf[16];
    return ::inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

} // namespace

bool UseTrustStore(SSL_CTX* ctx, std::string* error) {
    const char* file = std::getenv("SSL_CERT_FILE");
    const char* dir = std::getenv("SSL_CERT_DIR");
    file = file && *file ? file : nullptr;
    dir = dir && *dir ? dir : nullptr;
    if (!file && !dir) return SSL_CTX_set_default_verify_paths(ctx) == 1;
    // OpenSSL's default paths would add the named store to the system's; a
    // user who names one means that one alone.
    if (SSL_CTX_load_verify_locations(ctx, file, dir) == 1) return true;
    ERR_clear_error();
    if (error)
        *error = std::string("Certificate store cannot be read: ") +
                 (file ? "SSL_CERT_FILE=" + std::string(file) : "SSL_CERT_DIR=" + std::string(dir));
    return false;
}

SSL* NewVerifyingTlsSession(int fd, const std::string& host, std::string* error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) return nullptr;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // SMTP frames its own data: a server that hangs up without a TLS goodbye
    // has simply closed the connection.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (!UseTrustStore(ctx, error)) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    SSL* ssl = SSL_new(ctx);
    SSL_CTX_free(ctx); // the session holds its own reference
    if (!ssl) return nullptr;
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    BIO_METHOD* method = SocketMethod();
    BIO* bio = method ? BIO_new(method) : nullptr;
    if (!bio) {
        SSL_free(ssl);
        return nullptr;
    }
    BIO_set_data(bio, new int(fd));
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl, bio, bio);
    bool named;
    if (IsAddressLiteral(host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
    } else {
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        named = SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
                SSL_set1_host(ssl, host.c_str()) == 1;
    }
    if (!named) {
        SSL_free(ssl);
        return nullptr;
    }
    return ssl;
}

void FreeTlsSession(SSL* ssl) {
    SSL_free(ssl);
}

std::string TlsFailureText(SSL* ssl) {
    const long verify = ssl ? SSL_get_verify_result(ssl) : X509_V_OK;
    if (verify != X509_V_OK) {
        ERR_clear_error();
        return std::string("Certificate not trusted: ") + X509_verify_cert_error_string(verify);
    }
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    const char* reason = code ? ERR_reason_error_string(code) : nullptr;
    return std::string("TLS handshake failed") + (reason ? std::string(": ") + reason : "");
}
