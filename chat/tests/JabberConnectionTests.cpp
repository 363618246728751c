/*
 * Tests for JabberConnection, driven through the ChatFixture fakes: a scripted socket layer
 * (`sockets`), a fake `clock` that socket waits advance, the `console` and `debug` text sinks, the
 * stream `sink` and the `companion` link. Each test builds connections with MakeConnection and
 * then scripts the socket layer. Polls advance the fake clock by hand, which exercises the connect
 * time-out, the throttle between receives and the reconnect interval. Loops of cases reuse the
 * same fakes, so each case first clears what an earlier case left behind. The last test swaps the
 * fake for real loopback sockets, so the login burst and the close are checked on an actual TCP
 * connection.
 */
#include "chat/tests/support/ChatFakes.h"
#include "platform/paths/tests/support/WaitUntil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvanth::chat::test {

using platform::paths::test::WaitUntil;
using platform::winsock::IoStatus;

namespace {

class Connection : public ChatFixture {
protected:
    // Looks for the login query (id auth2) anywhere in what the fake socket has passed to the
    // peer, so a test can tell whether the login went out.
    bool LoginTextsWritten() const { return sockets->peer.find("<iq id='auth2'") != std::string::npos; }
};

} // namespace

TEST_F(Connection, SettersAndClamps)
{
    // With false, the connection is not connected yet, so it starts in NeverConnected with
    // presence 0.
    auto c = MakeConnection(false);
    EXPECT_EQ(c->presenceState, 0);
    EXPECT_EQ(c->GetState(), JabberConnection::State::NeverConnected);
    // SetReconnectInterval clamps to 1..30 and returns the stored value: 0 and -3 become 1, 45
    // becomes 30, and values inside the range are kept.
    for (auto [in, out] : std::vector<std::pair<int, int>>{{0, 1}, {-3, 1}, {1, 1}, {17, 17}, {30, 30}, {45, 30}}) {
        EXPECT_EQ(c->SetReconnectInterval(in), out) << in;
        EXPECT_EQ(c->GetReconnectInterval(), out) << in;
    }
    // TakeCredentialsChanged reads and clears a flag. It is true once on a new connection, then
    // false until SetCredentials sets it again.
    EXPECT_TRUE(c->TakeCredentialsChanged());
    EXPECT_FALSE(c->TakeCredentialsChanged());
    c->SetCredentials("bob", "pw");
    EXPECT_TRUE(c->TakeCredentialsChanged());
    EXPECT_EQ(c->GetUsername(), "bob");
    c->SetFileServer("files.localhost");
    EXPECT_EQ(c->GetFileServer(), "files.localhost");
}

TEST_F(Connection, ConnectOutcomes)
{
    // One connect scenario: how the socket layer is scripted, the result Connect must return, the
    // console lines, a debug fragment, and the fake seconds the attempt used.
    struct Case {
        const char* name;
        std::function<void(FakeSocketLayer&)> script;
        bool result;
        std::vector<std::string> worldLines;
        const char* debugText;     // must appear in the debugger output
        double secondsTaken;       // fake time Connect let pass
    };
    // Each Pending costs 0.5 fake seconds. Two Pendings take 1.0 s. Six take 3.0 s and still
    // connect, so the limit is not exceeded at exactly 3 s. An empty script never answers and
    // fails at 3.0 s. A refusal after one Pending fails at 0.5 s.
    const std::vector<Case> cases = {
        {"at once", [](auto& s) { s.connectScript = {Connected()}; }, true, {"Connected..."},
         "Server address is 127.0.0.1\nDone attempting to connect... how'd it turn out?: 0\n", 0},
        {"after a wait", [](auto& s) { s.connectScript = {Pending(), Pending(), Connected()}; }, true,
         {"Connected..."}, "Server address is 127.0.0.1\n", 1.0},
        // Exactly the time-out is not yet a time-out.
        {"at the time-out", [](auto& s) { s.connectScript = {Pending(), Pending(), Pending(), Pending(), Pending(), Pending(), Connected()}; },
         true, {"Connected..."}, "Done attempting", 3.0},
        {"never answers", [](auto&) {}, false, {"Connection timed out..will attempt reconnect in 30 seconds"},
         "Forced time out\n", 3.0},
        {"refused", [](auto& s) { s.connectScript = {Pending(), Refused()}; }, false,
         {"Connection failed..will attempt reconnect in 30 seconds"},
         "Done attempting to connect... how'd it turn out?: 111\n", 0.5},
        {"unresolvable", [](auto& s) { s.resolves = false; }, false, {}, "Unabled to resolve server address [localhost]!!\n", 0},
        {"no socket", [](auto& s) { s.createFails = true; }, false,
         {"Connection failed..will attempt reconnect in 30 seconds"}, "Socket creation failed!\n", 0},
        {"no bind", [](auto& s) { s.bindFails = true; }, false,
         {"Connection failed..will attempt reconnect in 30 seconds"}, "Socket binding failed!\n", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        console.world.clear();
        debug.clear();
        // The clock restarts at 1000 so that secondsTaken is the distance from a known start.
        clock.now = 1000;
        auto c = MakeConnection(false);
        k.script(*sockets);
        EXPECT_EQ(c->Connect(), k.result);
        EXPECT_DOUBLE_EQ(clock.now - 1000, k.secondsTaken);
        EXPECT_EQ(console.world, k.worldLines);
        EXPECT_NE(debug.find(k.debugText), std::string::npos) << debug;
        EXPECT_EQ(LoginTextsWritten(), k.result);
        EXPECT_EQ(c->IsConnected(), k.result);
        // Presence is 3 even after a successful Connect, because it changes only when the server
        // accepts the login, and this fake server never answers.
        EXPECT_EQ(c->presenceState, 3);  // online only once the server accepts the login
        // No single wait the connection asks of the socket layer may exceed 2.5 seconds, even
        // while the whole attempt runs to 3 s.
        for (double wait : sockets->waits)
            EXPECT_LE(wait, 2.5);
        if (k.result)
            continue;
        // A failed attempt is retried only once the reconnect interval has
        // passed since it ended.
        const double failedAt = clock.now;
        // Restore the fake so that the retry can succeed, whatever this case broke.
        sockets->resolves = true;
        sockets->createFails = false;
        sockets->bindFails = false;
        sockets->connectScript = {Connected()};
        console.world.clear();
        clock.now = failedAt + 30;
        c->Poll();
        EXPECT_FALSE(c->IsConnected());
        EXPECT_TRUE(console.world.empty());
        clock.now = failedAt + 30.01;
        c->Poll();
        EXPECT_TRUE(c->IsConnected());
        EXPECT_EQ(console.world, (std::vector<std::string>{"Attempting reconnect..", "Connected..."}));
    }
}

TEST_F(Connection, ReceiveIsThrottledAndHandedOnWhole)
{
    // Without an argument, MakeConnection returns a connected connection, so Poll reads from the
    // socket at once.
    auto c = MakeConnection();
    sockets->Arrive("<a/>");
    sockets->Arrive("<b/>");
    sockets->Arrive("<c/>");
    const double t = clock.now + 1;
    // Poll receives at most once per 0.5 s. Polls at t, t+0.3 and t+0.49 make one call in total;
    // t+0.5 makes the second and t+1.0 the third. Each call hands one whole chunk to the sink.
    for (auto [at, calls] : std::vector<std::pair<double, int>>{{t, 1}, {t + 0.3, 1}, {t + 0.49, 1}, {t + 0.5, 2}, {t + 0.6, 2}, {t + 1.0, 3}}) {
        clock.now = at;
        c->Poll();
        EXPECT_EQ(sockets->receiveCalls, calls) << at - t;
    }
    EXPECT_EQ(sink.chunks, (std::vector<std::string>{"<a/>", "<b/>", "<c/>"}));
    // Each receive offers one byte less than BufferSize.
    EXPECT_EQ(sockets->lastReceiveCapacity, JabberConnection::BufferSize - 1);

    // The largest chunk arrives whole; a larger burst over two polls.
    sink.chunks.clear();
    // `exact` fills one receive exactly. `burst` is 11 bytes more than that, so it arrives as
    // BufferSize-1 bytes and then 11. The trailing 'z' proves the split keeps order and loses
    // nothing.
    const std::string exact(JabberConnection::BufferSize - 1, 'x');
    std::string burst(JabberConnection::BufferSize + 10, 'y');
    burst.back() = 'z';
    sockets->Arrive(exact);
    sockets->Arrive(burst);
    for (int i = 0; i < 3; ++i) {
        clock.now += 0.5;
        c->Poll();
    }
    ASSERT_EQ(sink.chunks.size(), 3u);
    EXPECT_EQ(sink.chunks[0], exact);
    EXPECT_EQ(sink.chunks[1].size(), JabberConnection::BufferSize - 1);
    EXPECT_EQ(sink.chunks[1] + sink.chunks[2], burst);
    EXPECT_TRUE(c->IsConnected());
}

TEST_F(Connection, PartialSendsKeepTheRestQueued)
{
    auto c = MakeConnection();
    // A zero length or a null pointer is ignored and never reaches the socket.
    c->Send("x", 0);
    c->Send(nullptr, 3);
    EXPECT_TRUE(sockets->sendCalls.empty());
    // The first send accepts 10 bytes and later attempts would block. The rest of the message
    // stays queued, and the presence text queues behind it rather than going out ahead of it.
    sockets->sendScript = {{IoStatus::Done, 10, 0}, {IoStatus::WouldBlock, 0, 11}, {IoStatus::WouldBlock, 0, 11}};
    c->SendChatMessage("bob@localhost", "a fairly long line of text");
    c->SendPresence(2);  // queued behind the rest of the message
    const std::string expected =
        "<message from='alice@localhost' to='bob@localhost'><body>a fairly long line of text</body></message>\n"
        "<presence><show>away</show><status>Away</status></presence>";
    EXPECT_EQ(sockets->peer, expected.substr(0, 10));
    // The pending count is the unsent tail: the full text length minus the 10 bytes accepted.
    EXPECT_EQ(c->GetPendingSendBytes(), expected.size() - 10);
    c->Poll();
    EXPECT_EQ(sockets->peer, expected);
    EXPECT_EQ(c->GetPendingSendBytes(), 0u);
    // A second Poll with an empty queue writes nothing again.
    c->Poll();
    EXPECT_EQ(sockets->peer, expected);

    // A text far beyond the buffer goes out whole.
    sockets->peer.clear();
    // A text three buffers long goes out whole after one partial send and one Poll, so the queue
    // is not limited to BufferSize.
    const std::string big(3 * JabberConnection::BufferSize, 'q');
    sockets->sendScript = {{IoStatus::Done, JabberConnection::BufferSize, 0}, {IoStatus::WouldBlock, 0, 11}};
    c->SendChatMessage("bob@localhost", big);
    c->Poll();
    EXPECT_EQ(sockets->peer, "<message from='alice@localhost' to='bob@localhost'><body>" + big + "</body></message>\n");
}

TEST_F(Connection, BrokenConnectionsGoOfflineAndReconnect)
{
    // A way to break a live connection, and the debug line that must report it.
    struct Case {
        const char* name;
        std::function<void(FakeSocketLayer&, JabberConnection&)> breakIt;
        const char* debugText;
    };
    const std::vector<Case> cases = {
        {"closed by the server", [](auto& s, auto&) { s.receiveScript = {{IoStatus::Closed, 0, 0}}; },
         "Connection has now CLOSED\n"},
        {"reset", [](auto& s, auto&) { s.receiveScript = {{IoStatus::Failed, 0, 104}}; }, "Connection lost..:\n"},
        {"timed out", [](auto& s, auto&) { s.receiveScript = {{IoStatus::Failed, 0, 110}}; }, "Connection lost..:\n"},
        {"stream broken", [this](auto& s, auto&) {
             s.Arrive("<a></b>");
             sink.broken = true;
         }, "Connection lost..:\n"},
        {"send fails", [](auto& s, auto& c) {
             s.sendScript = {{IoStatus::Failed, 0, 32}};
             c.SendPresence(1);
         }, "Connection lost..:\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = MakeConnection();
        // Presence is set to 1 so that the forced drop to 3 can be seen.
        c->presenceState = 1;
        // Counting created sockets proves that the reconnect opens exactly one new socket.
        const int sockets_before = sockets->created;
        k.breakIt(*sockets, *c);
        // The one-second step lets Poll's receive throttle allow a read, which finds the break.
        clock.now += 1;
        c->Poll();
        EXPECT_FALSE(c->IsConnected());
        EXPECT_EQ(c->GetState(), JabberConnection::State::Disconnected);
        EXPECT_EQ(c->presenceState, 3);
        EXPECT_NE(debug.find(k.debugText), std::string::npos) << debug;
        // Nothing goes out on the broken connection.
        sockets->peer.clear();
        // After the break, sends are dropped instead of reaching the socket.
        c->SendPresence(1);
        EXPECT_TRUE(sockets->peer.empty());
        // Reconnected once the interval has passed since the last attempt.
        sockets->connectScript = {Connected()};
        // The interval counts from the last connect attempt: 1 + 29 = 30 s since then is not yet
        // past it, and the next 0.5 s is.
        clock.now += 29;  // 30 s since the attempt: not yet
        c->Poll();
        EXPECT_FALSE(c->IsConnected());
        clock.now += 0.5;
        c->Poll();
        EXPECT_TRUE(c->IsConnected());
        EXPECT_EQ(sockets->created, sockets_before + 1);
        debug.clear();
    }
}

TEST_F(Connection, DisconnectStaysOfflineUntilTheNextConnect)
{
    auto c = MakeConnection();
    c->presenceState = 1;
    // Disconnect must reset the sink exactly once.
    const int resetsBefore = sink.resets;
    // The end of the stream is still queued (the socket would block): the
    // orderly close takes it, so the server reads the session to its end.
    sockets->sendScript = {{platform::winsock::IoStatus::WouldBlock, 0, 11}};
    // The stream end cannot be sent directly, so the close that sends first delivers it, given
    // ClosingSeconds to finish.
    c->Disconnect();
    EXPECT_EQ(sockets->peer, "</stream:stream>");
    EXPECT_EQ(sockets->closed, 1);
    EXPECT_EQ(sockets->closedAfterSending, 1);
    EXPECT_EQ(sockets->closingSeconds, JabberConnection::ClosingSeconds);
    EXPECT_EQ(c->presenceState, 3);
    EXPECT_EQ(sink.resets, resetsBefore + 1);
    // LoggedOff differs from Disconnected: Poll does not reconnect from it.
    EXPECT_EQ(c->GetState(), JabberConnection::State::LoggedOff);

    sockets->Arrive("<late/>");
    sockets->connectScript = {Connected()};
    // 1200 polls of 0.5 s cover 600 s. There are no receives and no second connect attempt
    // (startConnects stays at the first), and the late data is never delivered.
    for (int i = 0; i < 1200; ++i) {  // ten minutes of frames, twice a second
        clock.now += 0.5;
        c->Poll();
    }
    EXPECT_EQ(sockets->receiveCalls, 0);
    EXPECT_EQ(sockets->startConnects, 1);
    EXPECT_TRUE(sink.chunks.empty());
    EXPECT_EQ(c->presenceState, 3);

    sockets->peer.clear();
    // Only an explicit Connect leaves LoggedOff, and it sends the login again.
    EXPECT_TRUE(c->Connect());
    EXPECT_NE(sockets->peer.find("<iq id='auth2'"), std::string::npos);

    // Logging off while the connection is down also stays off.
    auto down = MakeConnection(false);
    sockets->resolves = false;
    EXPECT_FALSE(down->Connect());
    down->Disconnect();
    clock.now += 100;
    down->Poll();
    EXPECT_EQ(down->GetState(), JabberConnection::State::LoggedOff);
}

TEST_F(Connection, BackgroundTransfersGoToTheCompanionProgram)
{
    auto c = MakeConnection();
    // Requests to the companion are comma-joined. A download is "DL,remote,local". An upload is
    // "UL,local path,jid~file name~description", with the file name taken after the last '/' or
    // '\\'. A successful upload returns an empty string.
    EXPECT_TRUE(c->StartBackgroundDownload("remote.jpg", "/home/u/Downloads/remote.jpg"));
    EXPECT_EQ(c->StartBackgroundUpload("bob@localhost", "holiday picture", "/home/u/pics/x.jpg"), "");
    EXPECT_EQ(c->StartBackgroundUpload("bob@localhost", "old", "C:\\pics\\y.jpg"), "");
    EXPECT_EQ(companion.requests,
              (std::vector<std::string>{"DL,remote.jpg,/home/u/Downloads/remote.jpg",
                                        "UL,/home/u/pics/x.jpg,bob@localhost~x.jpg~holiday picture",
                                        "UL,C:\\pics\\y.jpg,bob@localhost~y.jpg~old"}));
    EXPECT_EQ(console.world, (std::vector<std::string>{"Background download started . . . ",
                                                       "Background upload started . . . ",
                                                       "Background upload started . . . "}));
    // Each announcement goes to both the world and the current console view.
    EXPECT_EQ(console.current, console.world);

    // A file the link refuses to send, or to fetch (the assistant is not
    // running), is not announced as started; the upload gives the link's
    // reason back.
    companion.refuseUploads = true;
    companion.refuseDownloads = true;
    companion.uploadRefusal =
        "File name contains control or text direction characters, or no character that shows; not sent";
    EXPECT_EQ(c->StartBackgroundUpload("bob@localhost", "x", "/home/u/pics/\xE2\x80\xAEgpj.exe"),
              companion.uploadRefusal);
    EXPECT_FALSE(c->StartBackgroundDownload("remote.jpg", "/home/u/Downloads/remote.jpg"));
    EXPECT_EQ(companion.requests.size(), 5u);
    EXPECT_EQ(console.world.size(), 3u);
    EXPECT_EQ(console.current, console.world);
}

namespace {

// The system's sockets, with every connect sent to a test port instead.
class RedirectedSockets : public platform::winsock::SocketLayer {
public:
    explicit RedirectedSockets(std::uint16_t port) : m_real(platform::winsock::MakePosixSocketLayer()), m_port(port) {}
    int Startup() override { return m_real->Startup(); }
    bool Resolve(const std::string& host, platform::winsock::Ipv4Address& a) override { return m_real->Resolve(host, a); }
    platform::winsock::SocketHandle Create(int& e) override { return m_real->Create(e); }
    bool BindAny(platform::winsock::SocketHandle s, int& e) override { return m_real->BindAny(s, e); }
    bool SetNonBlocking(platform::winsock::SocketHandle s) override { return m_real->SetNonBlocking(s); }
    bool SetReceiveBufferSize(platform::winsock::SocketHandle s, int b) override { return m_real->SetReceiveBufferSize(s, b); }
    platform::winsock::ConnectResult StartConnect(platform::winsock::SocketHandle s, platform::winsock::Ipv4Address a,
                                                  std::uint16_t port) override
    {
        EXPECT_EQ(port, 5222);
        return m_real->StartConnect(s, a, m_port);
    }
    platform::winsock::ConnectResult WaitConnect(platform::winsock::SocketHandle s, double t) override
    {
        return m_real->WaitConnect(s, t);
    }
    platform::winsock::IoResult Send(platform::winsock::SocketHandle s, const char* d, std::size_t n) override
    {
        return m_real->Send(s, d, n);
    }
    platform::winsock::IoResult Receive(platform::winsock::SocketHandle s, char* b, std::size_t n) override
    {
        return m_real->Receive(s, b, n);
    }
    void Close(platform::winsock::SocketHandle s) override { m_real->Close(s); }

private:
    std::unique_ptr<platform::winsock::SocketLayer> m_real;
    std::uint16_t m_port;
};

// Reads from a blocking socket until `expected` bytes arrived or the peer
// ended the connection.
std::string ReadAtLeast(int fd, std::size_t expected)
{
    // A 100 ms receive timeout makes each recv return, so WaitUntil can call the predicate again.
    // A negative result (timeout) just retries.
    timeval limit{0, 100000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string data;
    bool ended = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                data.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0)
                ended = true;
            return ended || data.size() >= expected;
        },
        std::to_string(expected) + " bytes arrive"));
    return data;
}

} // namespace

// Binding with a zeroed port lets the system pick a free loopback port; getsockname then reads it
// back for RedirectedSockets.
TEST_F(Connection, LoginBurstOverLoopback)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);

    // The port in the sockaddr is in network order, so ntohs turns it back before it is handed to
    // RedirectedSockets.
    JabberConnection c(std::make_unique<RedirectedSockets>(ntohs(address.sin_port)));
    c.SetServer("localhost");
    c.SetCredentials("alice", "s3cret");
    c.SetTimeout(2.5);
    c.SetReconnectInterval(5);
    ASSERT_TRUE(c.Connect());
    // Connect has already succeeded before accept, because the kernel completes the handshake into
    // the listen backlog.
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    // The whole login burst, in order: stream header, login, roster query, presence, version
    // query.
    const std::string expected =
        "<stream:stream to='localhost' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>"
        "<iq id='auth2' type='set'>\n<query xmlns='jabber:iq:auth'><username>alice</username><password>s3cret"
        "</password><resource>korvanth</resource></query></iq>"
        "<iq type='get' id='roster_0'><query xmlns='jabber:iq:roster'/></iq>\n"
        "<presence><status>Online</status></presence>"
        "<iq type='get' id='version_0' to='_mailbox_@localhost'><query xmlns='korvanth:client:version'/></iq>";
    EXPECT_EQ(ReadAtLeast(peer, expected.size()), expected);

    // The peer sends 21 bytes and closes. The client must hand those bytes on and then see the
    // close. MSG_NOSIGNAL keeps a dead socket from raising SIGPIPE.
    ASSERT_EQ(::send(peer, "<?xml version='1.0'?>", 21, MSG_NOSIGNAL), 21);
    ::close(peer);
    // The close may reach the client's socket late on a loaded machine.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Each try moves the fake clock 0.5 s so that the receive throttle lets Poll read.
            clock.now += 0.5;
            c.Poll();
            return !c.IsConnected();
        },
        "the client sees the close"));
    EXPECT_EQ(sink.chunks, std::vector<std::string>{"<?xml version='1.0'?>"});
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(c.presenceState, 3);
    EXPECT_NE(debug.find("Connection has now CLOSED\n"), std::string::npos);
    // The password reached the server but must never appear in debug output.
    EXPECT_EQ(debug.find("s3cret"), std::string::npos);

    // Back after the interval, counted from the last attempt.
    console.world.clear();
    // With the reconnect interval set to 5, one Poll five seconds later connects again and resends
    // the full login.
    clock.now += 5;
    c.Poll();
    EXPECT_TRUE(c.IsConnected());
    EXPECT_EQ(console.world, (std::vector<std::string>{"Attempting reconnect..", "Connected..."}));
    const int again = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(again, 0);
    EXPECT_EQ(ReadAtLeast(again, expected.size()), expected);
    c.Disconnect();
    // Disconnect writes the 16-byte stream end before closing.
    EXPECT_EQ(ReadAtLeast(again, 16), "</stream:stream>");
    ::close(again);
    ::close(listener);
}

} // namespace korvanth::chat::test
