#pragma once
// The chat connection's TCP socket layer over POSIX sockets. It keeps the
// shape the connection was written against (create, bind, non-blocking
// connect bounded by a time-out, one receive per call, close) and hides the
// operating system behind one interface so the connection can be driven by a
// scripted layer in tests.
//
// Every socket is created close-on-exec (programs the client starts must not
// inherit the chat socket) and every send uses MSG_NOSIGNAL (a peer that went
// away yields an error, never SIGPIPE).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::winsock {

using SocketHandle = int;
constexpr SocketHandle InvalidSocket = -1;

// An IPv4 address in network byte order.
struct Ipv4Address {
    std::uint32_t networkOrder = 0;
};

// Dotted-decimal text of an address ("127.0.0.1").
std::string ToDottedText(Ipv4Address address);

enum class ConnectStatus {
    Connected,   // the connection stands
    InProgress,  // not yet decided; wait again
    Failed       // refused, unreachable or any other error
};

struct ConnectResult {
    ConnectStatus status = ConnectStatus::Failed;
    int error = 0;  // errno-style code of the last step (0 when connected)
};

enum class IoStatus {
    Done,        // `bytes` were moved (at least one)
    WouldBlock,  // nothing now; try later (also an interrupted call)
    Closed,      // receive only: the peer closed the connection
    Failed       // the connection is broken
};

struct IoResult {
    IoStatus status = IoStatus::Failed;
    std::size_t bytes = 0;
    int error = 0;  // errno-style code when Failed
};

class SocketLayer {
public:
    virtual ~SocketLayer() = default;

    // Library start; 0 on success (the POSIX layer always succeeds).
    virtual int Startup() = 0;

    // First IPv4 address of `host`; false when it cannot be resolved.
    virtual bool Resolve(const std::string& host, Ipv4Address& address) = 0;

    // A new TCP socket, or InvalidSocket (error in `error`).
    virtual SocketHandle Create(int& error) = 0;
    // Binds to any local address, port 0.
    virtual bool BindAny(SocketHandle socket, int& error) = 0;
    virtual bool SetNonBlocking(SocketHandle socket) = 0;
    virtual bool SetReceiveBufferSize(SocketHandle socket, int bytes) = 0;

    // Starts a non-blocking connect to address:port (port in host order).
    virtual ConnectResult StartConnect(SocketHandle socket, Ipv4Address address, std::uint16_t port) = 0;
    // Waits at most `seconds` for a started connect to be decided. Returns
    // InProgress when the time ran out first.
    virtual ConnectResult WaitConnect(SocketHandle socket, double seconds) = 0;

    // One send call; never raises SIGPIPE.
    virtual IoResult Send(SocketHandle socket, const char* data, std::size_t length) = 0;
    // One receive call of at most `capacity` bytes.
    virtual IoResult Receive(SocketHandle socket, char* buffer, std::size_t capacity) = 0;

    virtual void Close(SocketHandle socket) = 0;

    // The orderly end of a connection that stands: sends `unsent`, tells the
    // peer nothing more will come, reads and drops what still arrives until
    // the peer closes too or `seconds` have passed, then closes. Closing with
    // unread input resets the connection instead, and the peer may then lose
    // what it had not read yet (the last requests of a session). Layers
    // without a network close at once.
    virtual void CloseAfterSending(SocketHandle socket, std::string_view unsent, double seconds)
    {
        (void)unsent;
        (void)seconds;
        Close(socket);
    }
};

// The operating system's sockets.
std::unique_ptr<SocketLayer> MakePosixSocketLayer();

} // namespace platform::winsock
