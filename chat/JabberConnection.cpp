/*
 * Connect builds a fresh socket through the SocketLayer, looks up the host, waits for the connect
 * in bounded steps and then queues the opening texts. Poll drives everything after that from the
 * state: it retries after the reconnect interval, or it flushes m_outgoing and then receives, at
 * most once per ReceivePeriod. Received bytes go as one terminated text to ChatPorts::Received().
 * Any socket error or a broken stream goes through LoseConnection, which keeps Poll retrying.
 * Disconnect instead leaves the connection LoggedOff. Background transfers only pass requests to
 * the companion port and announce them.
 */
#include "chat/JabberConnection.h"

#include "chat/ChatPorts.h"
#include "chat/DebugLine.h"
#include "platform/paths/Paths.h"
#include "platform/win32/DebugOutput.h"

namespace korvanth::chat {

using platform::winsock::ConnectResult;
using platform::winsock::ConnectStatus;
using platform::winsock::InvalidSocket;
using platform::winsock::IoStatus;

namespace {

} // namespace

JabberConnection& JabberConnection::Instance()
{
    // A function-local static is built on the first call, so sockets start up once; it lives to
    // process exit, when the destructor closes the socket.
    static JabberConnection instance(platform::winsock::MakePosixSocketLayer());
    return instance;
}

JabberConnection::JabberConnection(std::unique_ptr<platform::winsock::SocketLayer> sockets)
    : m_sockets(std::move(sockets))
{
    // A failed start-up is only logged; the object is still built.
    const int code = m_sockets->Startup();
    if (code != 0)
        DebugLine("Winsock initialization error (code ", code, ")");
}

JabberConnection::~JabberConnection()
{
    CloseSocket();
}

void JabberConnection::SetCredentials(const std::string& username, const std::string& password)
{
    m_username = username;
    m_password = password;
    m_credentialsChanged = true;
}

bool JabberConnection::TakeCredentialsChanged()
{
    const bool changed = m_credentialsChanged;
    m_credentialsChanged = false;
    return changed;
}

int JabberConnection::SetReconnectInterval(int seconds)
{
    // Examples: 0 gives 1, 45 gives 30, 10 stays 10.
    m_reconnectInterval = seconds < 1 ? 1 : (seconds > 30 ? 30 : seconds);
    return m_reconnectInterval;
}

void JabberConnection::CloseSocket()
{
    if (m_socket != InvalidSocket)
        m_sockets->Close(m_socket);
    m_socket = InvalidSocket;
    // Queued text belongs to the closed stream and is dropped, so it never reaches a later socket
    // ahead of that socket's stream header.
    m_outgoing.clear();
}

bool JabberConnection::CreateSocket()
{
    CloseSocket();
    m_buffer.clear();
    // The parser starts over, so a new stream's text is not read as the continuation of the old
    // one.
    ChatPorts::Received().Reset();
    presenceState = 3;

    int error = 0;
    m_socket = m_sockets->Create(error);
    if (m_socket == InvalidSocket) {
        platform::win32::OutputDebugString("Socket creation failed!\n");
        return false;
    }
    if (!m_sockets->BindAny(m_socket, error)) {
        platform::win32::OutputDebugString("Socket binding failed!\n");
        CloseSocket();
        return false;
    }
    m_sockets->SetNonBlocking(m_socket);
    m_sockets->SetReceiveBufferSize(m_socket, ReceiveBufferBytes);
    // Receive reads at most BufferSize - 1 bytes, leaving one byte for the terminator.
    m_buffer.assign(BufferSize, '\0');
    return true;
}

void JabberConnection::FailAttempt(const std::string& reason, int error)
{
    if (error != 0)
        DebugLine("Done attempting to connect... how'd it turn out?: ", error);
    ChatPorts::Console().AddWorldLine(reason + "..will attempt reconnect in " + std::to_string(m_reconnectInterval) +
                                      " seconds");
    CloseSocket();
    m_state = State::Disconnected;
    m_attemptStart = ChatPorts::Clock().Now();
}

bool JabberConnection::Connect()
{
    ClockPort& clock = ChatPorts::Clock();
    m_state = State::Disconnected;
    presenceState = 3;
    // A failed look-up waits the reconnect interval like any failed attempt.
    m_attemptStart = clock.Now();
    if (!CreateSocket()) {
        FailAttempt("Connection failed", 0);
        return false;
    }

    platform::winsock::Ipv4Address address;
    if (!m_sockets->Resolve(m_server, address)) {
        DebugLine("Unabled to resolve server address [", m_server, "]!!");
        // A failed look-up writes no world line; Poll simply retries after the interval.
        CloseSocket();
        m_attemptStart = clock.Now();
        return false;
    }
    DebugLine("Server address is ", platform::winsock::ToDottedText(address));

    // The connect time-out counts from here, not from the look-up.
    m_attemptStart = clock.Now();
    ConnectResult result = m_sockets->StartConnect(m_socket, address, m_port);
    while (result.status == ConnectStatus::InProgress) {
        const double elapsed = clock.Now() - m_attemptStart;
        if (elapsed > m_timeout) {
            DebugLine("Forced time out");
            FailAttempt("Connection timed out", 0);
            return false;
        }
        // Each wait gets only the time left: with a 10 s time-out and 4 s gone, it waits at most 6
        // s.
        result = m_sockets->WaitConnect(m_socket, m_timeout - elapsed);
    }
    if (result.status == ConnectStatus::Failed) {
        FailAttempt("Connection failed", result.error);
        return false;
    }

    DebugLine("Done attempting to connect... how'd it turn out?: ", result.error);
    // Connected is set before the opening texts because Send drops everything unless connected.
    m_state = State::Connected;
    ChatPorts::Console().AddWorldLine("Connected...");

    SendStreamHeader();
    SendLogin();
    DebugLine("SEND: testing: request for roster ");
    SendRosterRequest();
    SendPresence(1);
    SendVersionQuery();
    // A send that fails during the opening texts has already called LoseConnection, so this can be
    // false.
    return IsConnected();
}

void JabberConnection::LoseConnection(const char* debugText)
{
    DebugText(debugText);
    CloseSocket();
    m_state = State::Disconnected;
    presenceState = 3;
}

void JabberConnection::Poll()
{
    const double now = ChatPorts::Clock().Now();
    switch (m_state) {
    case State::LoggedOff:
        return;
    case State::NeverConnected:
    case State::Disconnected:
        // With an interval of 5 s and the last attempt at 100 s, the reconnect comes on the first
        // Poll after 105 s.
        if (now - m_attemptStart > m_reconnectInterval) {
            ChatPorts::Console().AddWorldLine("Attempting reconnect..");
            Connect();
        }
        return;
    case State::Connected:
        Flush();
        // Flush can lose the connection, so the state is checked again before receiving.
        if (m_state != State::Connected || now - m_lastReceive < ReceivePeriod)
            return;
        m_lastReceive = now;
        Receive();
        return;
    }
}

void JabberConnection::Receive()
{
    const auto result = m_sockets->Receive(m_socket, m_buffer.data(), m_buffer.size() - 1);
    switch (result.status) {
    case IoStatus::WouldBlock:
        return;
    case IoStatus::Failed:
        LoseConnection("Connection lost..:\n");
        return;
    case IoStatus::Closed:
        LoseConnection("Connection has now CLOSED\n");
        return;
    case IoStatus::Done: {
        // sink.Feed takes a C string, so the text ends right after the bytes read.
        m_buffer[result.bytes] = '\0';
        ReceivedTextSink& sink = ChatPorts::Received();
        sink.Feed(m_buffer.data());
        // A broken stream drops the connection only if the state is still Connected after the text
        // was fed.
        if (m_state == State::Connected && sink.TakeStreamBroken())
            LoseConnection("Connection lost..:\n");
        return;
    }
    }
}

void JabberConnection::Disconnect()
{
    if (m_state == State::Connected) {
        SendPresence(3);
        // The server reads the whole session, the last requests included,
        // before the socket goes.
        if (m_socket != InvalidSocket)
            m_sockets->CloseAfterSending(m_socket, m_outgoing, ClosingSeconds);
        // The socket now belongs to CloseAfterSending; clearing the handle keeps CloseSocket from
        // closing it a second time.
        m_socket = InvalidSocket;
    }
    CloseSocket();
    m_buffer.clear();
    ChatPorts::Received().Reset();
    presenceState = 3;
    // Poll returns at once in LoggedOff, so there are no retries until the next Connect.
    m_state = State::LoggedOff;
}

void JabberConnection::Send(const char* text, int length)
{
    if (m_state != State::Connected || text == nullptr || length <= 0)
        return;
    // The text is queued first, so whatever the socket does not take now stays for Poll's next
    // Flush.
    m_outgoing.append(text, static_cast<std::size_t>(length));
    Flush();
}

void JabberConnection::Flush()
{
    while (!m_outgoing.empty()) {
        const auto result = m_sockets->Send(m_socket, m_outgoing.data(), m_outgoing.size());
        if (result.status == IoStatus::Done) {
            // Example: with 100 bytes queued and 60 taken, those 60 are erased and the loop offers
            // the other 40; WouldBlock leaves them queued.
            m_outgoing.erase(0, result.bytes);
        } else if (result.status == IoStatus::WouldBlock) {
            return;
        } else {
            LoseConnection("Connection lost..:\n");
            return;
        }
    }
}

bool JabberConnection::StartBackgroundDownload(const std::string& remoteName, const std::string& localPath)
{
    // A file that is not on its way is not announced as started.
    if (!ChatPorts::Companion().RequestDownload(remoteName, localPath))
        return false;
    ChatPorts::Console().AddWorldLine("Background download started . . . ");
    ChatPorts::Console().AddCurrentLine("Background download started . . . ");
    return true;
}

std::string JabberConnection::StartBackgroundUpload(const std::string& jid, const std::string& description,
                                                    const std::string& localPath)
{
    // Example: "a@b~pic.png~hi". Only the file name part of localPath is sent, not its folders.
    const std::string notification = jid + "~" + platform::paths::GetFileNamePart(localPath) + "~" + description;
    // A file that cannot be sent is not announced as started.
    std::string refusal = ChatPorts::Companion().RequestUpload(localPath, notification);
    // The refusal goes back unchanged and no "started" line is written.
    if (!refusal.empty())
        return refusal;
    ChatPorts::Console().AddWorldLine("Background upload started . . . ");
    ChatPorts::Console().AddCurrentLine("Background upload started . . . ");
    return {};
}

} // namespace korvanth::chat
