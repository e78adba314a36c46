/*
 * Opens a non-blocking TCP connection by trying the resolved addresses in turn against one shared
 * deadline. Connect resolves the name and passes each address to ConnectOne, which starts the
 * connection and leaves the waiting to WaitFor. A failed attempt closes its descriptor and records
 * its reason, so the last failure is the one reported, and a later success wipes it.
 */
#include "platform/Socket.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Short enough that a window pumped between slices stays responsive.
constexpr int kSliceMs = 50;

// The steady clock keeps a change of the system time from stretching or cutting a deadline.
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

CBlockingSocket::~CBlockingSocket() {
    Close();
}

// m_fd is -1 whenever no descriptor is held, so a second Close, or one after Detach, does nothing.
void CBlockingSocket::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

int CBlockingSocket::WaitFor(short events, long long deadlineMs) {
    for (;;) {
        long long left = deadlineMs - NowMs();
        if (left <= 0) return 0;
        pollfd pfd{m_fd, events, 0};
        // With 120 ms left and no event, the polls last about 50, 50 and 20 ms, with the pump run
        // after each. An interrupted poll also goes on to the pump and then starts over with the
        // time still left.
        int n = ::poll(&pfd, 1, int(left < kSliceMs ? left : kSliceMs));
        if (n < 0 && errno != EINTR) return -1;
        if (n > 0) return 1; // errors and hang-ups surface in the call that follows
        if (m_pump) m_pump();
    }
}

void CBlockingSocket::SetConnectFailure(int error) {
    // Connect passes 0 when no attempt recorded a reason; strerror(0) would describe a success.
    if (error == 0 || error == ETIMEDOUT) {
        m_connectFailure = kConnectTimedOut;
        m_strConnectFailure = std::strerror(ETIMEDOUT);
        return;
    }
    m_connectFailure = error == ECONNREFUSED ? kRefused : kOtherFailure;
    m_strConnectFailure = std::strerror(error);
}

bool CBlockingSocket::ConnectOne(const void* addr, unsigned addrLen, int family,
                                 long long deadlineMs) {
    m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        SetConnectFailure(errno);
        return false;
    }
    if (::connect(m_fd, static_cast<const sockaddr*>(addr), addrLen) == 0) return true;
    int err = errno;
    if (err == EINPROGRESS) {
        const int ready = WaitFor(POLLOUT, deadlineMs);
        err = ready == 0 ? ETIMEDOUT : errno;
        socklen_t len = sizeof err;
        // A socket also turns writable when its connection was refused, so SO_ERROR gives the
        // verdict and replaces err.
        if (ready == 1 && ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
            return true;
    }
    SetConnectFailure(err);
    Close();
    return false;
}

bool CBlockingSocket::Connect(const std::string& host, unsigned port) {
    Close();
    m_connectFailure = kNoFailure;
    m_strConnectFailure.clear();
    if (host.empty() || port == 0 || port > 65535) {
        SetConnectFailure(EINVAL);
        return false;
    }
    // The clock starts before name resolution, so a slow lookup leaves less time for the
    // addresses.
    long long deadline = NowMs() + m_nTimeoutMs;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    char service[8];
    // The range check above limits the port to five digits, which fit with their terminator.
    std::snprintf(service, sizeof service, "%u", port);
    addrinfo* list = nullptr;
    // Name resolution itself cannot be pumped; the system resolver bounds it.
    const int resolved = ::getaddrinfo(host.c_str(), service, &hints, &list);
    if (resolved != 0) {
        const bool unknown = resolved == EAI_NONAME || resolved == EAI_NODATA ||
                             resolved == EAI_ADDRFAMILY || resolved == EAI_FAIL;
        m_connectFailure = unknown ? kNoSuchHost : kOtherFailure;
        m_strConnectFailure =
            resolved == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(resolved);
        return false;
    }
    bool ok = false;
    for (addrinfo* ai = list; ai && !ok && NowMs() < deadline; ai = ai->ai_next)
        ok = ConnectOne(ai->ai_addr, unsigned(ai->ai_addrlen), ai->ai_family, deadline);
    ::freeaddrinfo(list);
    // No reason recorded means that resolution used up the time-out and the loop tried no address.
    if (!ok && m_connectFailure == kNoFailure) SetConnectFailure(0);
    if (ok) {
        m_connectFailure = kNoFailure;
        m_strConnectFailure.clear();
        int one = 1; // commands are small and each waits for its reply
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return ok;
}
