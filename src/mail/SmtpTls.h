// OpenSSL set-up for the SMTP client: a TLS client session on a non-blocking
// socket that verifies the server's certificate against the system's trust
// store (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR apply)
// and checks that it names the host the user typed.
#pragma once

#include <string>

typedef struct ssl_st SSL;

// A session on the connected socket `fd` (which stays the caller's), ready
// for SSL_connect; null when OpenSSL cannot make one.
SSL* NewVerifyingTlsSession(int fd, const std::string& host);
// Frees the session and its context.
void FreeTlsSession(SSL* ssl);
// English text for a failed handshake: "Certificate not trusted: <reason>"
// when the certificate was refused, else what OpenSSL reports.
std::string TlsFailureText(SSL* ssl);
