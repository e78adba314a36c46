// Connecting a TCP client socket while keeping the caller's window alive:
// every wait is a short poll() slice followed by the pump callback, and the
// whole connect is bounded by a time-out, so a silent or vanished peer can
// never hang the caller. The connected descriptor is then handed on (Detach)
// to whatever speaks over it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class CBlockingSocket {
  public:
    // Called repeatedly while a call waits (for example to process window events).
    using PumpCallback = std::function<void()>;

    // Why the last Connect failed, in the terms a user knows.
    enum ConnectFailure { kNoFailure, kNoSuchHost, kRefused, kConnectTimedOut, kOtherFailure };

    CBlockingSocket() = default;
    ~CBlockingSocket();
    CBlockingSocket(const CBlockingSocket&) = delete;
    CBlockingSocket& operator=(const CBlockingSocket&) = delete;

    void SetPump(PumpCallback pump) { m_pump = std::move(pump); }
    // Longest wait of one Connect.
    void SetTimeout(int milliseconds) { m_nTimeoutMs = milliseconds > 0 ? milliseconds : 1; }
    int GetTimeout() const { return m_nTimeoutMs; }

    // Resolves the host (a numeric address or a name) and connects to the first
    // address that answers. False when none does within the time-out.
    bool Connect(const std::string& host, unsigned port);
    ConnectFailure GetConnectFailure() const { return m_connectFailure; }
    // The system's own words for it ("Connection refused", "Name or service
    // not known", ...); "" after a successful Connect.
    const std::string& GetConnectFailureText() const { return m_strConnectFailure; }
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Hands the connected descriptor (non-blocking) to the caller, who closes it.
    int Detach() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

  private:
    // Polls for the events until the deadline; 1 ready, 0 timed out, -1 failure.
    int WaitFor(short events, long long deadlineMs);
    bool ConnectOne(const void* addr, unsigned addrLen, int family, long long deadlineMs);

    // Records the reason of a failed connect from an errno value (0: timed out).
    void SetConnectFailure(int error);

    int m_fd = -1;
    int m_nTimeoutMs = 60000;
    ConnectFailure m_connectFailure = kNoFailure;
    std::string m_strConnectFailure;
    PumpCallback m_pump;
};
