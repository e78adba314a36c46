// A one-connection SMTP peer on 127.0.0.1 that follows a script: it says what
// it is told (whole or in pieces), hears lines or a DATA block, stays silent
// or hangs up. Every wait is bounded so a broken client cannot hang a test.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// A loopback port nobody listens on (bound, then released): a server can be
// started there, or a connection to it is refused.
unsigned UnusedLoopbackPort();

struct ServerStep {
    enum Kind { kSay, kHear, kHearData, kClose, kSilence } kind;
    std::string text;
    size_t pieceSize = 0; // 0: send at once; else pieces of this size, paused between
    int pauseMs = 0;
};

inline ServerStep Say(std::string text, size_t pieceSize = 0, int pauseMs = 30) {
    return {ServerStep::kSay, std::move(text), pieceSize, pauseMs};
}
inline ServerStep Hear() {
    return {ServerStep::kHear, {}};
}
inline ServerStep HearData() {
    return {ServerStep::kHearData, {}};
}
inline ServerStep HangUp() {
    return {ServerStep::kClose, {}};
}
// Says nothing for this long, or until the client hangs up.
inline ServerStep Silence(int ms) {
    return {ServerStep::kSilence, {}, 0, ms};
}

class ScriptedSmtpServer {
  public:
    explicit ScriptedSmtpServer(std::vector<ServerStep> script);
    ~ScriptedSmtpServer();
    unsigned Port() const { return m_port; }
    // Waits for the script to end (and the client to hang up), then returns.
    void Finish();
    // Gives up waiting for a connection that is not expected.
    void Stop() { m_stop = true; }

    int accepted = 0;
    std::vector<std::string> heard; // command lines, without CRLF
    std::string data;               // the DATA block up to its final "\r\n.\r\n"
    std::string afterScript;        // everything sent after the script ended

  private:
    void Run();
    // Reads more bytes into m_inbox; false on close, error or time-out.
    bool ReadMore(int timeoutMs);
    bool ReadUntil(const std::string& marker, std::string& out);

    std::vector<ServerStep> m_script;
    int m_listen = -1;
    int m_conn = -1;
    unsigned m_port = 0;
    std::string m_inbox;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
