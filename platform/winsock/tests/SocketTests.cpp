#include "platform/winsock/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/paths/tests/support/WaitUntil.h"

using namespace platform::winsock;
using platform::paths::test::WaitBoundSeconds;
using platform::paths::test::WaitUntil;

namespace {

// A listening socket on 127.0.0.1 with a kernel-chosen port.
class Listener {
public:
    explicit Listener(int backlog = 4)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, backlog), 0);
        socklen_t size = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    std::uint16_t Port() const { return m_port; }
    int Accept() { return ::accept(m_fd, nullptr, nullptr); }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

Ipv4Address Loopback()
{
    return Ipv4Address{htonl(INADDR_LOOPBACK)};
}

// Creates a non-blocking socket of the layer and connects it to the port.
SocketHandle ConnectTo(SocketLayer& layer, std::uint16_t port)
{
    int error = 0;
    const SocketHandle socket = layer.Create(error);
    EXPECT_NE(socket, InvalidSocket);
    EXPECT_TRUE(layer.BindAny(socket, error));
    EXPECT_TRUE(layer.SetNonBlocking(socket));
    EXPECT_TRUE(layer.SetReceiveBufferSize(socket, 65536));
    ConnectResult result = layer.StartConnect(socket, Loopback(), port);
    if (result.status == ConnectStatus::InProgress)
        result = layer.WaitConnect(socket, WaitBoundSeconds);
    EXPECT_EQ(result.status, ConnectStatus::Connected);
    return socket;
}

// Whether the socket has something to read (data, end or error).
bool Readable(int socket)
{
    pollfd entry{socket, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

// Receives once the socket reports something to read.
IoResult ReceiveWhenReady(SocketLayer& layer, SocketHandle socket, char* buffer, std::size_t size)
{
    EXPECT_TRUE(WaitUntil([&] { return Readable(socket); }, "something arrives"));
    return layer.Receive(socket, buffer, size);
}

} // namespace

TEST(SocketLayer, ResolvesNamesAndFormatsDottedText)
{
    auto layer = MakePosixSocketLayer();
    EXPECT_EQ(layer->Startup(), 0);
    Ipv4Address address;
    ASSERT_TRUE(layer->Resolve("localhost", address));
    EXPECT_EQ(ToDottedText(address), "127.0.0.1");
    ASSERT_TRUE(layer->Resolve("10.1.2.254", address));
    EXPECT_EQ(ToDottedText(address), "10.1.2.254");
    EXPECT_FALSE(layer->Resolve("", address));
}

TEST(SocketLayer, SocketsAreCloseOnExec)
{
    auto layer = MakePosixSocketLayer();
    int error = 0;
    const SocketHandle socket = layer->Create(error);
    ASSERT_NE(socket, InvalidSocket);
    EXPECT_TRUE(::fcntl(socket, F_GETFD) & FD_CLOEXEC);
    layer->Close(socket);
}

// A layer socket connected to a loopback peer.
class ConnectedSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        socket = ConnectTo(*layer, listener.Port());
        peer = listener.Accept();
        ASSERT_GE(peer, 0);
    }
    void TearDown() override { layer->Close(socket); }

    std::unique_ptr<SocketLayer> layer = MakePosixSocketLayer();
    Listener listener;
    SocketHandle socket = InvalidSocket;
    int peer = -1;
};

TEST_F(ConnectedSocket, ExchangesDataAndReportsWouldBlockAndClose)
{

    char buffer[64];
    IoResult nothing = layer->Receive(socket, buffer, sizeof buffer);
    EXPECT_EQ(nothing.status, IoStatus::WouldBlock);

    IoResult sent = layer->Send(socket, "hello", 5);
    EXPECT_EQ(sent.status, IoStatus::Done);
    EXPECT_EQ(sent.bytes, 5u);
    char peerBuffer[16] = {};
    EXPECT_EQ(::recv(peer, peerBuffer, sizeof peerBuffer, 0), 5);
    EXPECT_EQ(std::string(peerBuffer, 5), "hello");

    ASSERT_EQ(::send(peer, "world!", 6, 0), 6);
    const IoResult received = ReceiveWhenReady(*layer, socket, buffer, sizeof buffer);
    ASSERT_EQ(received.status, IoStatus::Done);
    EXPECT_EQ(std::string(buffer, received.bytes), "world!");

    ::close(peer);
    EXPECT_EQ(ReceiveWhenReady(*layer, socket, buffer, sizeof buffer).status, IoStatus::Closed);
}

TEST_F(ConnectedSocket, SendToVanishedPeerFailsWithoutSignal)
{
    // Unread data makes close() reset the connection.
    ::send(socket, "x", 1, MSG_NOSIGNAL);
    ASSERT_TRUE(WaitUntil([&] { return Readable(peer); }, "the byte reaches the peer"));
    ::close(peer);
    IoResult result{IoStatus::Done};
    const std::string block(4096, 'a');
    EXPECT_TRUE(WaitUntil(
        [&] {
            result = layer->Send(socket, block.data(), block.size());
            return result.status == IoStatus::Failed;
        },
        "a send fails"));
    // Reaching this line at all means no SIGPIPE ended the process.
    EXPECT_EQ(result.status, IoStatus::Failed);
    EXPECT_TRUE(result.error == EPIPE || result.error == ECONNRESET) << result.error;
}

TEST(SocketLayer, RefusedConnectFails)
{
    auto layer = MakePosixSocketLayer();
    std::uint16_t port = 0;
    {
        Listener unused;  // takes a free port, then gives it back
        port = unused.Port();
    }
    int error = 0;
    const SocketHandle socket = layer->Create(error);
    ASSERT_TRUE(layer->SetNonBlocking(socket));
    ConnectResult result = layer->StartConnect(socket, Loopback(), port);
    if (result.status == ConnectStatus::InProgress)
        result = layer->WaitConnect(socket, WaitBoundSeconds);
    EXPECT_EQ(result.status, ConnectStatus::Failed);
    EXPECT_EQ(result.error, ECONNREFUSED);
    layer->Close(socket);
}

TEST(SocketLayer, WaitConnectGivesUpAfterItsTime)
{
    // A listener whose accept queue is full drops further connection
    // requests, so the next connect stays undecided.
    auto layer = MakePosixSocketLayer();
    Listener listener(0);
    std::vector<SocketHandle> fillers;
    SocketHandle pending = InvalidSocket;
    for (int i = 0; i < 8 && pending == InvalidSocket; ++i) {
        int error = 0;
        const SocketHandle socket = layer->Create(error);
        layer->SetNonBlocking(socket);
        ConnectResult result = layer->StartConnect(socket, Loopback(), listener.Port());
        if (result.status == ConnectStatus::InProgress)
            result = layer->WaitConnect(socket, 0.3);
        if (result.status == ConnectStatus::InProgress)
            pending = socket;
        else
            fillers.push_back(socket);
    }
    ASSERT_NE(pending, InvalidSocket) << "the loopback listener never filled up";
    const auto start = std::chrono::steady_clock::now();
    const ConnectResult result = layer->WaitConnect(pending, 0.25);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.status, ConnectStatus::InProgress);
    EXPECT_GE(waited, 0.25);
    layer->Close(pending);
    for (SocketHandle socket : fillers)
        layer->Close(socket);
}

// A session's last requests reach a peer that answers each of them: the
// orderly close sends what is queued and ends with an end of stream, even
// with the peer's answers still unread (a plain close would reset the
// connection, and the peer could lose what it had not read yet).
TEST_F(ConnectedSocket, CloseAfterSendingDeliversEverythingAndEndsCleanly)
{
    ASSERT_EQ(::send(peer, "answer-1", 8, 0), 8); // left unread on our side
    ASSERT_TRUE(WaitUntil([&] { return Readable(socket); }, "the answer arrives"));
    ASSERT_EQ(layer->Send(socket, "request-1;", 10).status, IoStatus::Done);
    const std::string queued = "request-2;</end>";
    std::thread closer([&] { layer->CloseAfterSending(socket, queued, WaitBoundSeconds); });

    std::string got;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
        if (n < 0)
            ADD_FAILURE() << "the connection was reset: errno " << errno;
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, "request-1;request-2;</end>");
    ::close(peer); // the peer's own end lets the close finish
    closer.join();
    socket = InvalidSocket;
}

// A peer that never closes holds the close no longer than its time.
TEST_F(ConnectedSocket, CloseAfterSendingGivesUpAfterItsTime)
{
    const auto start = std::chrono::steady_clock::now();
    layer->CloseAfterSending(socket, "bye", 0.2);
    socket = InvalidSocket;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::duration<double>(WaitBoundSeconds));
    char buffer[8];
    EXPECT_EQ(::recv(peer, buffer, sizeof buffer, 0), 3);
    EXPECT_EQ(::recv(peer, buffer, sizeof buffer, 0), 0);
}
