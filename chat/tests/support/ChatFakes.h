/*
 * Fakes of every port the chat module uses (clock, consoles, content paths, companion link,
 * received-text sink) record their calls. A scripted socket layer stands in for the network, and
 * ChatFixture installs all of it through ChatPorts and routes debug output into a string.
 * FakeSocketLayer shares the fixture's FakeClock, and each WaitConnect moves that clock forward,
 * so connection timeouts play out in fake time. A test fills the connect, send and receive
 * scripts, drives a JabberConnection, then reads what the layer recorded. MakeConnection builds
 * that connection on a fresh layer and can log it in and wipe the login's traces.
 */
#pragma once
// Recording fakes of everything the chat module calls outside itself, a
// scripted socket layer, and a fixture that installs them all.

#include "chat/BuddyList.h"
#include "chat/ChatPorts.h"
#include "chat/JabberConnection.h"
#include "platform/win32/DebugOutput.h"
#include "platform/winsock/Socket.h"

#include <arpa/inet.h>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvanth::chat::test {

struct FakeClock : ClockPort {
    // Starts at 100 seconds rather than zero; tests move time by assigning now.
    double now = 100.0;
    double Now() override { return now; }
};

struct RecordingConsole : ChatConsolePort {
    std::vector<std::string> world;
    std::vector<std::string> current;
    std::vector<std::string> conversationJids;
    void AddWorldLine(const std::string& text) override { world.push_back(text); }
    void AddCurrentLine(const std::string& text) override { current.push_back(text); }
    std::vector<std::string> GetBuddyConversationJids() override { return conversationJids; }
};

struct RecordingContent : ContentPathsPort {
    // The folders and default scene are fixed strings with mixed separators, so tests see exactly
    // what the module builds from them.
    std::string avatarsFolder = "\\opt\\k\\avatars/";
    std::string scenesFolder = "\\opt\\k\\scenes/";
    std::string avatarSetting = "nothing";
    std::string sceneSetting = "nothing";
    std::vector<std::string> avatarLookups;
    std::string GetAvatarsFolder() override { return avatarsFolder; }
    std::string GetScenesFolder() override { return scenesFolder; }
    std::string GetAvatarSetting() override { return avatarSetting; }
    std::string GetSceneSetting() override { return sceneSetting; }
    std::string GetBuddyAvatarFile(const std::string& jid) override
    {
        // Each JID asked for is recorded, and the answer "avatar-of-" plus that JID shows where
        // the result ended up.
        avatarLookups.push_back(jid);
        return "avatar-of-" + jid;
    }
    std::string GetDefaultScene() override { return "\\opt\\k\\scenes/\\CITY\\CITY.TNX"; }
};

struct RecordingCompanion : CompanionLinkPort {
    std::vector<std::string> requests;
    bool refuseUploads = false;
    bool refuseDownloads = false;
    // What a refused upload gives as its reason.
    std::string uploadRefusal = "File not sent: the file assistant is not running and could not be started";
    std::string RequestUpload(const std::string& localPath, const std::string& notification) override
    {
        // Uploads log as "UL,path,notification" and downloads as "DL,name,path"; an accepted
        // upload returns an empty string, a refused one returns uploadRefusal, and a refused
        // download returns false.
        requests.push_back("UL," + localPath + "," + notification);
        return refuseUploads ? uploadRefusal : std::string();
    }
    bool RequestDownload(const std::string& remoteName, const std::string& localPath) override
    {
        requests.push_back("DL," + remoteName + "," + localPath);
        return !refuseDownloads;
    }
};

struct RecordingSink : ReceivedTextSink {
    std::vector<std::string> chunks;
    int resets = 0;
    bool broken = false; // reported once by TakeStreamBroken
    void Feed(const char* text) override { chunks.emplace_back(text); }
    void Reset() override { ++resets; }
    // exchange returns the flag and clears it in one step, so a broken stream is reported to one
    // caller only.
    bool TakeStreamBroken() override { return std::exchange(broken, false); }
};

// A socket layer that follows a script and records what it is asked.
class FakeSocketLayer : public platform::winsock::SocketLayer {
public:
    using ConnectResult = platform::winsock::ConnectResult;
    using IoResult = platform::winsock::IoResult;
    using SocketHandle = platform::winsock::SocketHandle;

    // The layer holds the clock by reference and must not outlive it.
    explicit FakeSocketLayer(FakeClock& clock) : m_clock(clock) {}

    // What the layer answers.
    bool resolves = true;
    bool createFails = false;
    bool bindFails = false;
    // Answers of StartConnect and then of each WaitConnect; undecided once
    // the script is used up.
    std::deque<ConnectResult> connectScript;
    // Every WaitConnect lets this much fake time pass.
    double waitStep = 0.5;
    // Answers of Send in turn; once used up, everything is taken.
    std::deque<IoResult> sendScript;
    // Answers of Receive in turn (Done results carry `receiveData`); once
    // used up, nothing is waiting.
    std::deque<IoResult> receiveScript;
    std::deque<std::string> receiveData;

    // What happened.
    std::string peer; // every byte the "server" took, in order
    std::vector<std::string> sendCalls;
    int receiveCalls = 0;
    std::size_t lastReceiveCapacity = 0;
    std::vector<double> waits; // seconds asked of each WaitConnect
    int created = 0;
    int closed = 0;
    int closedAfterSending = 0;
    double closingSeconds = 0;
    int startConnects = 0;

    int Startup() override { return 0; }
    bool Resolve(const std::string&, platform::winsock::Ipv4Address& address) override
    {
        // The loopback address is written even when resolves is false; only the returned answer
        // changes.
        address.networkOrder = htonl(0x7F000001); // 127.0.0.1
        return resolves;
    }
    SocketHandle Create(int& error) override
    {
        error = 0;
        if (createFails)
            return platform::winsock::InvalidSocket;
        ++created;
        // Handles run 101, 102, and so on, one per successful Create; a failing Create is not
        // counted.
        return 100 + created;
    }
    bool BindAny(SocketHandle, int& error) override
    {
        error = 0;
        return !bindFails;
    }
    bool SetNonBlocking(SocketHandle) override { return true; }
    bool SetReceiveBufferSize(SocketHandle, int) override { return true; }
    ConnectResult StartConnect(SocketHandle, platform::winsock::Ipv4Address, std::uint16_t port) override
    {
        // A wrong port fails the test through EXPECT_EQ, but the connect still proceeds.
        EXPECT_EQ(port, 5222);
        ++startConnects;
        // StartConnect and WaitConnect share one script: the first entry answers StartConnect and
        // each later one a WaitConnect. For example, {Pending(), Connected()} gives in-progress on
        // start and connected on the first wait, with the clock moved on by 0.5.
        return NextConnect();
    }
    ConnectResult WaitConnect(SocketHandle, double seconds) override
    {
        waits.push_back(seconds);
        m_clock.now += waitStep;
        return NextConnect();
    }
    IoResult Send(SocketHandle, const char* data, std::size_t length) override
    {
        sendCalls.emplace_back(data, length);
        // With no scripted answer, a send takes every byte offered.
        IoResult result{platform::winsock::IoStatus::Done, length, 0};
        if (!sendScript.empty()) {
            result = sendScript.front();
            sendScript.pop_front();
            // A scripted Done claiming more than was offered is cut to length. Only Done results
            // add to peer, and only their byte count, so Done with 3 bytes of a 10-byte send puts
            // the first 3 in peer and leaves the caller to resend the rest.
            if (result.status == platform::winsock::IoStatus::Done && result.bytes > length)
                result.bytes = length;
        }
        if (result.status == platform::winsock::IoStatus::Done)
            peer.append(data, result.bytes);
        return result;
    }
    IoResult Receive(SocketHandle, char* buffer, std::size_t capacity) override
    {
        ++receiveCalls;
        lastReceiveCapacity = capacity;
        // An empty script means nothing is waiting: WouldBlock with zero bytes.
        if (receiveScript.empty())
            return {platform::winsock::IoStatus::WouldBlock, 0, 11};
        IoResult result = receiveScript.front();
        receiveScript.pop_front();
        // A Done entry takes up to capacity bytes from the front staged string. Any remainder
        // pushes a fresh Done back to the front, so with capacity 4, staged "abcdef" arrives as
        // "abcd" and then "ef". Done entries rely on receiveData holding a matching string, which
        // Arrive keeps in step.
        if (result.status == platform::winsock::IoStatus::Done) {
            std::string& data = receiveData.front();
            const std::size_t n = std::min(capacity, data.size());
            std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n), buffer);
            result.bytes = n;
            data.erase(0, n);
            if (data.empty())
                receiveData.pop_front();
            else
                receiveScript.push_front({platform::winsock::IoStatus::Done, 0, 0});
        }
        return result;
    }
    void Close(SocketHandle) override { ++closed; }
    // The orderly close sends the unsent tail (the server takes it all).
    void CloseAfterSending(SocketHandle socket, std::string_view unsent, double seconds) override
    {
        // The unsent tail counts as taken by the server. Close is then called, so closed counts
        // orderly closes as well as plain ones.
        peer.append(unsent);
        closingSeconds = seconds;
        ++closedAfterSending;
        Close(socket);
    }

    // Stages received text.
    void Arrive(const std::string& text)
    {
        // Queues a Done entry and its text together, keeping receiveScript and receiveData paired.
        receiveScript.push_back({platform::winsock::IoStatus::Done, 0, 0});
        receiveData.push_back(text);
    }

private:
    ConnectResult NextConnect()
    {
        // An exhausted script answers as Pending() does.
        if (connectScript.empty())
            return {platform::winsock::ConnectStatus::InProgress, 115};
        ConnectResult result = connectScript.front();
        connectScript.pop_front();
        return result;
    }
    FakeClock& m_clock;
};

// Connected, Pending and Refused are shorthands for filling connectScript.
inline platform::winsock::ConnectResult Connected()
{
    return {platform::winsock::ConnectStatus::Connected, 0};
}
inline platform::winsock::ConnectResult Pending()
{
    return {platform::winsock::ConnectStatus::InProgress, 115};
}
inline platform::winsock::ConnectResult Refused()
{
    return {platform::winsock::ConnectStatus::Failed, 111};
}

// Installs every fake, captures the debugger output, and leaves the roster
// and the ports as it found them.
class ChatFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ports point at this fixture's members until TearDown's ResetAll. BuddyList is a
        // singleton, so its roster is emptied on entry and again on exit to keep tests apart.
        ChatPorts::Install(&clock);
        ChatPorts::Install(&console);
        ChatPorts::Install(&content);
        ChatPorts::Install(&companion);
        ChatPorts::Install(&sink);
        m_previousSink = platform::win32::SetDebugSink([this](const std::string& text) { debug += text; });
        BuddyList::Instance().RemoveAll();
    }
    void TearDown() override
    {
        BuddyList::Instance().RemoveAll();
        platform::win32::SetDebugSink(m_previousSink);
        ChatPorts::ResetAll();
    }

    // A connection over a fake socket layer, logged in as alice@localhost
    // when `connect` is true; the login texts are then cleared from the record.
    std::unique_ptr<JabberConnection> MakeConnection(bool connect = true)
    {
        // The connection takes ownership of the layer; sockets is a raw pointer valid only while
        // that connection lives, and each call repoints it at the newest layer.
        auto layer = std::make_unique<FakeSocketLayer>(clock);
        sockets = layer.get();
        auto connection = std::make_unique<JabberConnection>(std::move(layer));
        connection->SetServer("localhost");
        connection->SetCredentials("alice", "s3cret");
        connection->SetTimeout(2.5);
        connection->SetReconnectInterval(30);
        if (connect) {
            // One Connected answer makes the connect succeed at once; the traces of the login are
            // then wiped from peer, sendCalls, the world console and debug, so tests see only what
            // follows.
            sockets->connectScript.push_back(Connected());
            EXPECT_TRUE(connection->Connect());
            sockets->peer.clear();
            sockets->sendCalls.clear();
            console.world.clear();
            debug.clear();
        }
        return connection;
    }

    FakeClock clock;
    RecordingConsole console;
    RecordingContent content;
    RecordingCompanion companion;
    RecordingSink sink;
    std::string debug;
    FakeSocketLayer* sockets = nullptr;

private:
    platform::win32::DebugSink m_previousSink;
};

} // namespace korvanth::chat::test
