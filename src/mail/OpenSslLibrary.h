// The OpenSSL functions the SMTP client calls, loaded when a TLS session is
// first asked for. Linking libssl and libcrypto would make every run map and
// relocate them at start-up, a cost a conversion that never mails should not
// pay (a large share of a short converter run's own time).
#pragma once

#include "platform/SystemLibrary.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <string>

#define QMARU_OPENSSL_FUNCTIONS(F)                                                                 \
    F(BIO_clear_flags)                                                                             \
    F(BIO_get_data)                                                                                \
    F(BIO_get_new_index)                                                                           \
    F(BIO_meth_new)                                                                                \
    F(BIO_meth_set_ctrl)                                                                           \
    F(BIO_meth_set_destroy)                                                                        \
    F(BIO_meth_set_read)                                                                           \
    F(BIO_meth_set_write)                                                                          \
    F(BIO_new)                                                                                     \
    F(BIO_set_data)                                                                                \
    F(BIO_set_flags)                                                                               \
    F(BIO_set_init)                                                                                \
    F(ERR_clear_error)                                                                             \
    F(ERR_get_error)                                                                               \
    F(ERR_reason_error_string)                                                                     \
    F(SSL_CTX_ctrl)                                                                                \
    F(SSL_CTX_free)                                                                                \
    F(SSL_CTX_load_verify_locations)                                                               \
    F(SSL_CTX_new)                                                                                 \
    F(SSL_CTX_set_default_verify_paths)                                                            \
    F(SSL_CTX_set_options)                                                                         \
    F(SSL_CTX_set_verify)                                                                          \
    F(SSL_connect)                                                                                 \
    F(SSL_ctrl)                                                                                    \
    F(SSL_free)                                                                                    \
    F(SSL_get0_param)                                                                              \
    F(SSL_get_error)                                                                               \
    F(SSL_get_verify_result)                                                                       \
    F(SSL_new)                                                                                     \
    F(SSL_read_ex)                                                                                 \
    F(SSL_set1_host)                                                                               \
    F(SSL_set_bio)                                                                                 \
    F(SSL_set_hostflags)                                                                           \
    F(SSL_shutdown)                                                                                \
    F(SSL_write_ex)                                                                                \
    F(TLS_client_method)                                                                           \
    F(X509_VERIFY_PARAM_set1_ip_asc)                                                               \
    F(X509_verify_cert_error_string)

// Each member has the type of the function it names, as OpenSSL's headers
// declare it, so a call through it is checked like a direct call. OpenSSL's
// function-like macros (SSL_set_mode, BIO_set_retry_read and the like) expand
// to the functions listed here; call those through the table instead.
struct OpenSslFunctions {
    QMARU_OPENSSL_FUNCTIONS(QMARU_SYSTEM_FUNCTION_MEMBER)
};

// The loaded functions, or null (with `error` set, when given) when the
// system's libssl of the major version these headers describe cannot be
// loaded or lacks one of them. Loads once per process; the library then stays.
const OpenSslFunctions* LoadOpenSsl(std::string* error = nullptr);

// The functions once LoadOpenSsl has succeeded; only code holding a session
// made through them may call this.
const OpenSslFunctions& LoadedOpenSsl();
