// OpenSSL set-up for the SMTP client: a TLS client session on a non-blocking
// socket that verifies the server's certificate against the system's trust
// store, or only against the one SSL_CERT_FILE and/or SSL_CERT_DIR name,
// and checks that it names the host the user typed.
#pragma once

#include <string>

typedef struct ssl_st SSL;

// A session on the connected socket `fd` (which stays the caller's), ready
// for SSL_connect; null when OpenSSL cannot make one, with `error` set when
// the TLS library cannot be loaded or the named trust store cannot be read.
SSL* NewVerifyingTlsSession(int fd, const std::string& host, std::string* error = nullptr);

typedef struct ssl_ctx_st SSL_CTX;
// Loads the trust store into the context: the system's, or when
// SSL_CERT_FILE or SSL_CERT_DIR is set, only what they name. False, with
// `error` set, when a named one cannot be read.
bool UseTrustStore(SSL_CTX* ctx, std::string* error);
// Frees the session and its context.
void FreeTlsSession(SSL* ssl);
// English text for a failed handshake: "Certificate not trusted: <reason>"
// when the certificate was refused, else what OpenSSL reports.
std::string TlsFailureText(SSL* ssl);
