/*
 * Implements the socket layer over POSIX calls for IPv4 TCP: name resolution, socket creation and
 * setup, a non-blocking connect with a polled wait, single send and receive calls, and a close
 * that first flushes unsent bytes within a time limit. Raw errno values are turned into the
 * interface's statuses by FromConnectError (Connected, InProgress, Failed) and FromIoError
 * (WouldBlock, Failed), and the errno is kept beside the status. A connection is made by Create,
 * optional BindAny and SetNonBlocking, then StartConnect, followed by WaitConnect for as long as
 * the result is InProgress. The class sits in an unnamed namespace, so MakePosixSocketLayer is the
 * only way to obtain it.
 */
#include "platform/winsock/Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::winsock {

std::string ToDottedText(Ipv4Address address)
{
    const std::uint32_t host = ntohl(address.networkOrder);
    return std::to_string((host >> 24) & 0xFF) + "." + std::to_string((host >> 16) & 0xFF) + "." +
           std::to_string((host >> 8) & 0xFF) + "." + std::to_string(host & 0xFF);
}

namespace {

// EISCONN counts as connected, since an already connected socket reports it; EINTR leaves the
// connect going on, so it is InProgress.
ConnectResult FromConnectError(int error)
{
    switch (error) {
    case 0:
    case EISCONN:
        return {ConnectStatus::Connected, error};
    case EINPROGRESS:
    case EALREADY:
    case EINTR:
        return {ConnectStatus::InProgress, error};
    default:
        return {ConnectStatus::Failed, error};
    }
}

class PosixSocketLayer final : public SocketLayer {
public:
    int Startup() override { return 0; }

    // An empty host is refused before getaddrinfo. The first IPv4 entry wins, the list is freed on
    // both outcomes, and `address` is left unchanged when false is returned.
    bool Resolve(const std::string& host, Ipv4Address& address) override
    {
        if (host.empty())
            return false;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* results = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0 || results == nullptr)
            return false;
        bool found = false;
        for (addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
            if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
                address.networkOrder = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
                found = true;
                break;
            }
        }
        freeaddrinfo(results);
        return found;
    }

    SocketHandle Create(int& error) override
    {
        // SOCK_CLOEXEC keeps the descriptor from being inherited across exec.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        error = fd < 0 ? errno : 0;
        return fd < 0 ? InvalidSocket : fd;
    }

    bool BindAny(SocketHandle socket, int& error) override
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        // Port 0 lets the system choose a free local port on any local address.
        local.sin_port = 0;
        const bool ok = ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
        error = ok ? 0 : errno;
        return ok;
    }

    bool SetNonBlocking(SocketHandle socket) override
    {
        // The current flags are read first so O_NONBLOCK is added to them rather than replacing
        // them.
        const int flags = ::fcntl(socket, F_GETFL, 0);
        return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
    }

    bool SetReceiveBufferSize(SocketHandle socket, int bytes) override
    {
        return ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
    }

    ConnectResult StartConnect(SocketHandle socket, Ipv4Address address, std::uint16_t port) override
    {
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = address.networkOrder;
        remote.sin_port = htons(port);
        // On a non-blocking socket connect normally fails with EINPROGRESS, which maps to
        // InProgress.
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0)
            return {ConnectStatus::Connected, 0};
        return FromConnectError(errno);
    }

    ConnectResult WaitConnect(SocketHandle socket, double seconds) override
    {
        // Round up so a wait never ends before the time asked for.
        const double milliseconds = seconds > 0 ? std::ceil(seconds * 1000.0) : 0.0;
        // poll takes an int of milliseconds, so the wait is capped at 2e9; 0.0015 s becomes 2 ms,
        // and zero or negative seconds poll without waiting.
        const int timeout = milliseconds > 2.0e9 ? 2000000000 : static_cast<int>(milliseconds);
        pollfd entry{socket, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready < 0)
            return FromConnectError(errno == EINTR ? EINTR : errno);
        if (ready == 0)
            return {ConnectStatus::InProgress, EINPROGRESS};
        int pending = 0;
        socklen_t size = sizeof pending;
        // Once the socket is writable, SO_ERROR holds the outcome of the connect: 0 means
        // connected.
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &size) != 0)
            return {ConnectStatus::Failed, errno};
        return FromConnectError(pending);
    }

    IoResult Send(SocketHandle socket, const char* data, std::size_t length) override
    {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE signal; a zero-byte
        // send is reported as WouldBlock.
        const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL);
        if (sent >= 0)
            return {sent > 0 ? IoStatus::Done : IoStatus::WouldBlock, static_cast<std::size_t>(sent), 0};
        return FromIoError(errno);
    }

    IoResult Receive(SocketHandle socket, char* buffer, std::size_t capacity) override
    {
        const ssize_t received = ::recv(socket, buffer, capacity, 0);
        if (received > 0)
            return {IoStatus::Done, static_cast<std::size_t>(received), 0};
        // Zero from recv means the peer closed its side in an orderly way.
        if (received == 0)
            return {IoStatus::Closed, 0, 0};
        return FromIoError(errno);
    }

    void Close(SocketHandle socket) override
    {
        if (socket != InvalidSocket)
            ::close(socket);
    }

    void CloseAfterSending(SocketHandle socket, std::string_view unsent, double seconds) override
    {
        if (socket == InvalidSocket)
            return;
        using Clock = std::chrono::steady_clock;
        // One deadline covers both the sending and the draining phase; negative seconds count as
        // zero.
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(static_cast<long long>(std::max(seconds, 0.0) * 1000.0));
        // Recomputed before each poll and clamped to 0..2e9 ms, so once the deadline passes every
        // poll returns at once.
        const auto left = [&] {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            return static_cast<int>(std::clamp<long long>(ms, 0, 2000000000));
        };
        bool broken = false;
        while (!unsent.empty() && !broken) {
            pollfd entry{socket, POLLOUT, 0};
            if (::poll(&entry, 1, left()) <= 0)
                break; // the time is up (or the wait failed): what is left is dropped
            const ssize_t sent = ::send(socket, unsent.data(), unsent.size(), MSG_NOSIGNAL);
            if (sent > 0)
                unsent.remove_prefix(static_cast<std::size_t>(sent));
            else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                broken = true;
        }
        // Shutting down the write side sends the end of data; incoming bytes are then read and
        // dropped until the peer closes or time runs out, and only then is the descriptor closed.
        if (!broken && ::shutdown(socket, SHUT_WR) == 0) {
            char scratch[4096];
            for (;;) {
                pollfd entry{socket, POLLIN, 0};
                if (::poll(&entry, 1, left()) <= 0)
                    break;
                const ssize_t received = ::recv(socket, scratch, sizeof scratch, 0);
                if (received == 0 || (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    break; // the peer has closed too, or the connection is gone
            }
        }
        ::close(socket);
    }

private:
    // EAGAIN, EWOULDBLOCK and EINTR all mean "try again"; any other errno is a failure.
    static IoResult FromIoError(int error)
    {
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
            return {IoStatus::WouldBlock, 0, error};
        return {IoStatus::Failed, 0, error};
    }
};

} // namespace

std::unique_ptr<SocketLayer> MakePosixSocketLayer()
{
    return std::make_unique<PosixSocketLayer>();
}

} // namespace platform::winsock
