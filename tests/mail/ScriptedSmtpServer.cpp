#include "ScriptedSmtpServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kWaitMs = 5000; // longest the server waits for the client at any point
}

ScriptedSmtpServer::ScriptedSmtpServer(std::vector<ServerStep> script)
    : m_script(std::move(script)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (m_listen >= 0 && ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        ::listen(m_listen, 4) == 0 &&
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Run(); });
}

ScriptedSmtpServer::~ScriptedSmtpServer() {
    m_stop = true;
    Finish();
    if (m_listen >= 0) ::close(m_listen);
}

void ScriptedSmtpServer::Finish() {
    if (m_thread.joinable()) m_thread.join();
}

bool ScriptedSmtpServer::ReadMore(int timeoutMs) {
    pollfd pfd{m_conn, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
    char buf[65536];
    ssize_t n = ::recv(m_conn, buf, sizeof buf, 0);
    if (n <= 0) return false;
    m_inbox.append(buf, size_t(n));
    return true;
}

bool ScriptedSmtpServer::ReadUntil(const std::string& marker, std::string& out) {
    for (;;) {
        size_t at = m_inbox.find(marker);
        if (at != std::string::npos) {
            out = m_inbox.substr(0, at);
            m_inbox.erase(0, at + marker.size());
            return true;
        }
        if (!ReadMore(kWaitMs)) return false;
    }
}

void ScriptedSmtpServer::Run() {
    if (m_port == 0) return;
    for (int waited = 0; waited < kWaitMs && !m_stop; waited += 20) {
        pollfd pfd{m_listen, POLLIN, 0};
        if (::poll(&pfd, 1, 20) > 0) {
            m_conn = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            break;
        }
    }
    if (m_conn < 0) return;
    ++accepted;
    int one = 1;
    ::setsockopt(m_conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool open = true;
    for (const ServerStep& step : m_script) {
        if (!open) break;
        std::string line;
        switch (step.kind) {
        case ServerStep::kSay: {
            size_t piece = step.pieceSize ? step.pieceSize : step.text.size();
            for (size_t at = 0; at < step.text.size() && open; at += piece) {
                if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
                std::string part = step.text.substr(at, piece);
                open =
                    ::send(m_conn, part.data(), part.size(), MSG_NOSIGNAL) == ssize_t(part.size());
            }
            break;
        }
        case ServerStep::kHear:
            open = ReadUntil("\r\n", line);
            if (open) heard.push_back(line);
            break;
        case ServerStep::kHearData:
            open = ReadUntil("\r\n.\r\n", data);
            break;
        case ServerStep::kClose:
            open = false;
            break;
        case ServerStep::kSilence: {
            // Only a hang-up of the client ends the silence early.
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(step.pauseMs);
            while (open && std::chrono::steady_clock::now() < end) {
                pollfd pfd{m_conn, POLLIN, 0};
                if (::poll(&pfd, 1, 20) > 0) {
                    char c;
                    open = ::recv(m_conn, &c, 1, MSG_PEEK) > 0;
                    if (open) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
            break;
        }
        }
    }
    if (open) {
        // Whatever the client sends once the script has run out.
        while (ReadMore(kWaitMs)) {
        }
        afterScript = m_inbox;
    }
    ::close(m_conn);
    m_conn = -1;
}

unsigned UnusedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    unsigned port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}
