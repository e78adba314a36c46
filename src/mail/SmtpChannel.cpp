/*
 * Moves bytes over one descriptor, directly with send and recv or, once m_ssl is set, through
 * OpenSSL. Connect fills the descriptor from a CBlockingSocket, StartTls may then put a session on
 * it, and SendAll and Receive try the transfer first and wait only when it cannot go on. Those
 * waits end in Wait, which TLS calls reach through WaitForTls. Passed and Clip hold the deadlines
 * against the overall one.
 */
#include "mail/SmtpChannel.h"

#include "mail/OpenSslLibrary.h"
#include "mail/SmtpTls.h"
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Both the shortest gap between two pump calls and the longest single poll.
constexpr int kPumpEveryMs = 50;
}

long long CSmtpChannel::NowMs() {
    using namespace std::chrono;
    // The steady clock ignores changes to the system time, so deadlines do not jump; its values
    // mean nothing as a date.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

CSmtpChannel::~CSmtpChannel() {
    Close();
}

void CSmtpChannel::Close() {
    // TLS goes first, because SSL_shutdown still writes to the descriptor. Both fields are reset,
    // so a second Close does nothing.
    if (m_ssl) {
        // One close_notify, without waiting for the server's: the caller is done.
        const OpenSslFunctions& tls = LoadedOpenSsl();
        if (m_fd >= 0) tls.SSL_shutdown(m_ssl);
        FreeTlsSession(m_ssl);
        m_ssl = nullptr;
        // The error queue belongs to the thread, not the session: leftovers could mislead a later
        // SSL_get_error.
        tls.ERR_clear_error();
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void CSmtpChannel::PumpIfDue() {
    const long long now = NowMs();
    if (now - m_lastPumpMs < kPumpEveryMs) return;
    // Stamped before the callback, so the interval counts from its start.
    m_lastPumpMs = now;
    if (m_pump) m_pump();
}

long long CSmtpChannel::Clip(long long deadlineMs) const {
    // With an overall deadline of 5000, 8000 becomes 5000; with 0 it stays 8000.
    return m_overallDeadlineMs && m_overallDeadlineMs < deadlineMs ? m_overallDeadlineMs
                                                                   : deadlineMs;
}

bool CSmtpChannel::Passed(long long deadlineMs) {
    const long long now = NowMs();
    if (now < Clip(deadlineMs)) return false;
    // Stays set until SetOverallDeadline; CSmtpConnection::Fail reads it to report the overall
    // limit.
    if (m_overallDeadlineMs && now >= m_overallDeadlineMs) m_bOverallDeadlineHit = true;
    return true;
}

int CSmtpChannel::Wait(short events, long long deadlineMs) {
    for (;;) {
        PumpIfDue();
        if (Passed(deadlineMs)) return 0;
        const long long left = Clip(deadlineMs) - NowMs();
        pollfd pfd{m_fd, events, 0};
        // With 120 ms left and a silent peer, the polls last up to 50, 50 and about 20 ms; a
        // signal just starts the next round.
        const int n = ::poll(&pfd, 1, int(left < kPumpEveryMs ? left : kPumpEveryMs));
        if (n < 0 && errno != EINTR) return -1;
        if (n > 0) return 1; // errors and hang-ups surface in the call that follows
    }
}

bool CSmtpChannel::Connect(const std::string& host, unsigned port, int timeoutMs) {
    Close();
    m_lastPumpMs = NowMs();
    CBlockingSocket socket;
    const long long deadline = Clip(NowMs() + timeoutMs);
    socket.SetTimeout(int(deadline - NowMs()));
    socket.SetPump(m_pump);
    const bool connected = socket.Connect(host, port);
    m_connectFailure = socket.GetConnectFailure();
    m_strConnectFailure = socket.GetConnectFailureText();
    if (!connected) {
        // Called only for its side effect: it notes when the overall deadline ended the attempt.
        Passed(deadline);
        return false;
    }
    // From here this object owns the descriptor, and Close releases it.
    m_fd = socket.Detach();
    return true;
}

std::string CSmtpChannel::LocalAddressLiteral() const {
    // Large enough for either family; ss_family tells which view applies.
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        return std::string();
    char text[INET6_ADDRSTRLEN] = {};
    if (local.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&local);
        if (!::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text)) return std::string();
        return "[" + std::string(text) + "]";
    }
    if (local.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&local);
        if (!::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text)) return std::string();
        return "[IPv6:" + std::string(text) + "]";
    }
    return std::string();
}

int CSmtpChannel::WaitForTls(int result, long long deadlineMs) {
    const OpenSslFunctions& tls = LoadedOpenSsl();
    // Must come before the queue is cleared, since SSL_get_error inspects it. Callers clear the
    // queue and errno before their own call, so that only its errors count; a system error with
    // errno 0 is taken as a hang-up.
    const int error = tls.SSL_get_error(m_ssl, result);
    tls.ERR_clear_error();
    int ready;
    if (error == SSL_ERROR_WANT_READ)
        ready = Wait(POLLIN, deadlineMs);
    else if (error == SSL_ERROR_WANT_WRITE)
        ready = Wait(POLLOUT, deadlineMs);
    else if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && errno == 0))
        return -1;
    else
        return -2;
    // Wait's failure, -1, becomes -2 here, where -1 means closed by the peer.
    return ready > 0 ? 1 : ready == 0 ? 0 : -2;
}

bool CSmtpChannel::StartTls(const std::string& host, int timeoutMs, std::string& error) {
    if (m_fd < 0 || m_ssl) {
        error = "Socket Error";
        return false;
    }
    std::string storeError;
    m_ssl = NewVerifyingTlsSession(m_fd, host, &storeError);
    if (!m_ssl) {
        error = storeError.empty() ? "TLS cannot be set up" : storeError;
        Close();
        return false;
    }
    const OpenSslFunctions& tls = LoadedOpenSsl();
    // One deadline covers the whole handshake; progress does not extend it as in SendAll.
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        PumpIfDue();
        tls.ERR_clear_error();
        errno = 0;
        const int result = tls.SSL_connect(m_ssl);
        if (result == 1) return true;
        // Other errors bypass WaitForTls, which would empty the error queue before TlsFailureText
        // is called.
        const int waited = tls.SSL_get_error(m_ssl, result) == SSL_ERROR_WANT_READ ||
                                   tls.SSL_get_error(m_ssl, result) == SSL_ERROR_WANT_WRITE
                               ? WaitForTls(result, deadline)
                               : -2;
        if (waited == 1) continue;
        if (waited == 0)
            error = "SMTP server did not answer in time";
        else
            error = TlsFailureText(m_ssl);
        Close();
        return false;
    }
}

CSmtpChannel::Status CSmtpChannel::SendAll(const std::string& bytes, int timeoutMs) {
    if (m_fd < 0) return kFailed;
    const char* p = bytes.data();
    size_t size = bytes.size();
    long long deadline = NowMs() + timeoutMs;
    while (size > 0) {
        PumpIfDue();
        if (m_ssl) {
            const OpenSslFunctions& tls = LoadedOpenSsl();
            size_t written = 0;
            tls.ERR_clear_error();
            errno = 0;
            const int result = tls.SSL_write_ex(m_ssl, p, size, &written);
            if (result == 1) {
                p += written;
                size -= written;
                deadline = NowMs() + timeoutMs;
                continue;
            }
            // After a wait the loop repeats the write with p and size unchanged, as OpenSSL
            // requires.
            const int waited = WaitForTls(result, deadline);
            if (waited == 1) continue;
            return waited == 0 ? kTimedOut : waited == -1 ? kClosed : kFailed;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that could end the process.
        const ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= size_t(n);
            deadline = NowMs() + timeoutMs;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ready = Wait(POLLOUT, deadline);
            if (ready == 0) return kTimedOut;
            if (ready < 0) return kFailed;
        } else {
            return kFailed;
        }
    }
    return kOk;
}

CSmtpChannel::Status CSmtpChannel::Receive(std::string& out, size_t maxBytes,
                                           long long deadlineMs) {
    // A zero-byte recv would return 0 and look like a hang-up.
    if (m_fd < 0 || maxBytes == 0) return kFailed;
    char buf[4096];
    for (;;) {
        PumpIfDue();
        // Checked before each read too, so data that is always ready cannot carry a reply past its
        // deadline.
        if (Passed(deadlineMs)) return kTimedOut;
        const size_t want = maxBytes < sizeof buf ? maxBytes : sizeof buf;
        if (m_ssl) {
            const OpenSslFunctions& tls = LoadedOpenSsl();
            size_t got = 0;
            tls.ERR_clear_error();
            errno = 0;
            // Read before polling: OpenSSL may already hold decrypted bytes that poll cannot see.
            const int result = tls.SSL_read_ex(m_ssl, buf, want, &got);
            if (result == 1) {
                out.append(buf, got);
                return kOk;
            }
            const int waited = WaitForTls(result, deadlineMs);
            if (waited == 1) continue;
            return waited == 0 ? kTimedOut : waited == -1 ? kClosed : kFailed;
        }
        const ssize_t n = ::recv(m_fd, buf, want, 0);
        if (n > 0) {
            out.append(buf, size_t(n));
            return kOk;
        }
        if (n == 0) return kClosed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return kFailed;
        const int ready = Wait(POLLIN, deadlineMs);
        if (ready == 0) return kTimedOut;
        if (ready < 0) return kFailed;
    }
}
