// The SMTP client's byte stream: a TCP connection that may be switched to TLS.
// Every wait is bounded by a deadline and sliced so that the pump runs at
// least every 50 ms, whether the peer is silent or floods the connection.
#pragma once

#include "platform/Socket.h"

#include <cstddef>
#include <functional>
#include <string>

typedef struct ssl_st SSL;

class CSmtpChannel {
  public:
    using PumpCallback = std::function<void()>;
    enum Status { kOk, kClosed, kTimedOut, kFailed };

    CSmtpChannel() = default;
    ~CSmtpChannel();
    CSmtpChannel(const CSmtpChannel&) = delete;
    CSmtpChannel& operator=(const CSmtpChannel&) = delete;

    static long long NowMs();
    void SetPump(PumpCallback pump) { m_pump = std::move(pump); }
    // No wait of any call goes past this moment (NowMs clock; 0: none), so a
    // server that answers each step just within its time-out cannot stretch
    // the whole conversation without end.
    void SetOverallDeadline(long long deadlineMs) {
        m_overallDeadlineMs = deadlineMs;
        m_bOverallDeadlineHit = false;
    }
    long long GetOverallDeadline() const { return m_overallDeadlineMs; }
    // Whether a wait ended because the overall deadline came.
    bool HitOverallDeadline() const { return m_bOverallDeadlineHit; }

    // Resolves and connects within timeoutMs.
    bool Connect(const std::string& host, unsigned port, int timeoutMs);
    // Why the last Connect failed, and the system's words for it.
    CBlockingSocket::ConnectFailure GetConnectFailure() const { return m_connectFailure; }
    const std::string& GetConnectFailureText() const { return m_strConnectFailure; }
    // This end's address as an SMTP address literal, "[192.0.2.1]" or
    // "[IPv6:2001:db8::1]"; "" when not connected.
    std::string LocalAddressLiteral() const;
    // Sends every byte; the clock restarts whenever some went out.
    Status SendAll(const std::string& bytes, int timeoutMs);
    // Appends at least one and at most maxBytes bytes, or fails at the deadline.
    Status Receive(std::string& out, size_t maxBytes, long long deadlineMs);
    // Switches the open connection to TLS, verifying the server's certificate
    // for `host`. On failure sets `error` and closes the connection.
    bool StartTls(const std::string& host, int timeoutMs, std::string& error);
    bool IsEncrypted() const { return m_ssl != nullptr; }
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

  private:
    // Waits until the descriptor is ready for the events: 1 ready, 0 deadline, -1 failure.
    int Wait(short events, long long deadlineMs);
    void PumpIfDue();
    // After an OpenSSL call returned `result`: waits as it asks (1), or gives
    // the status of a call that cannot go on (0 timed out, -1 closed, -2 failed).
    int WaitForTls(int result, long long deadlineMs);
    // The earlier of `deadlineMs` and the overall deadline.
    long long Clip(long long deadlineMs) const;
    // Whether `deadlineMs` has come; notes when it was the overall one.
    bool Passed(long long deadlineMs);

    int m_fd = -1;
    SSL* m_ssl = nullptr;
    CBlockingSocket::ConnectFailure m_connectFailure = CBlockingSocket::kNoFailure;
    std::string m_strConnectFailure;
    PumpCallback m_pump;
    long long m_lastPumpMs = 0;
    long long m_overallDeadlineMs = 0;
    bool m_bOverallDeadlineHit = false;
};
