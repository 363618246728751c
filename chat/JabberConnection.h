#pragma once
// The client's one chat connection: a non-blocking TCP socket to the chat
// server on port 5222, polled once per frame. Connecting is the only step
// that waits (the host look-up, then at most the connect time-out). Received
// text goes to the installed ReceivedTextSink (the stream parser); outgoing
// texts are built by the stanza operations below and end in Send.
//
// Outgoing text is queued: Send appends and writes what the socket takes at
// once, Poll writes the rest, so a full socket buffer never cuts a stanza.
// A failed connect, a failed send and a receive error all leave the
// connection offline (presence 3) and Poll tries again after the reconnect
// interval. After Disconnect (the user logged off) nothing is received, sent
// or retried until the next Connect.

#include "platform/winsock/Socket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvanth::chat {

class JabberConnection {
public:
    static constexpr std::uint16_t ServerPort = 5222;
    static constexpr std::size_t BufferSize = 1048576;
    static constexpr int ReceiveBufferBytes = 65536;
    // How long a log-off waits for the server to take the last requests.
    static constexpr double ClosingSeconds = 2.0;
    static constexpr double ReceivePeriod = 0.5;

    enum class State {
        NeverConnected,  // before the first Connect
        Disconnected,    // an attempt failed or the connection was lost: Poll retries
        Connected,
        LoggedOff        // Disconnect: stays offline until the next Connect
    };

    // The process-wide connection over the operating system's sockets.
    static JabberConnection& Instance();

    explicit JabberConnection(std::unique_ptr<platform::winsock::SocketLayer> sockets);
    virtual ~JabberConnection();
    JabberConnection(const JabberConnection&) = delete;
    JabberConnection& operator=(const JabberConnection&) = delete;

    // The user's presence: 1 online, 2 away, 3 offline or not logged in, 0
    // before the first connect attempt. Also set by the GUI command
    // dispatcher and the status window.
    int presenceState = 0;

    void SetServer(const std::string& host) { m_server = host; }
    const std::string& GetServer() const { return m_server; }
    void SetFileServer(const std::string& host) { m_fileServer = host; }
    const std::string& GetFileServer() const { return m_fileServer; }
    void SetCredentials(const std::string& username, const std::string& password);
    const std::string& GetUsername() const { return m_username; }
    // True once after SetCredentials.
    bool TakeCredentialsChanged();
    void SetTimeout(double seconds) { m_timeout = seconds; }
    double GetTimeout() const { return m_timeout; }
    // Clamped to 1..30; returns the stored value.
    int SetReconnectInterval(int seconds);
    int GetReconnectInterval() const { return m_reconnectInterval; }

    // Test servers that cannot have port 5222 (no private network namespace
    // where the tests run) listen elsewhere; only test drivers call this.
    void SetServerPortForTest(std::uint16_t port) { m_port = port; }

    State GetState() const { return m_state; }
    bool IsConnected() const { return m_state == State::Connected; }
    // Bytes queued but not yet taken by the socket.
    std::size_t GetPendingSendBytes() const { return m_outgoing.size(); }

    // New socket, host look-up, bounded connect and the login texts.
    bool Connect();
    // Once per frame: finish queued sends, receive at most every 0.5 s, or
    // reconnect after the reconnect interval.
    void Poll();
    // Ends the stream and closes the socket.
    void Disconnect();
    // The send step: nothing unless connected and length > 0.
    void Send(const char* text, int length);
    void Send(const std::string& text) { Send(text.data(), static_cast<int>(text.size())); }

    // Background transfers through the companion program, with no "started"
    // line when it did not take the file (the user has been told why): a
    // download then gives false, an upload the line that told why (empty
    // when the file is on its way).
    bool StartBackgroundDownload(const std::string& remoteName, const std::string& localPath);
    std::string StartBackgroundUpload(const std::string& jid, const std::string& description,
                                      const std::string& localPath);

    // Outgoing stanzas. A recipient given as null is absent: some operations
    // then send to several buddies, others refuse with a debug line.
    void SendPresence(int kind);
    void SendVersionQuery();
    void SendPreferencesRequest();
    void SendRosterAdd(const std::string& jid, const std::string& name);
    void SendRosterRemove(const std::string& jid);
    void SendSubscribe(const std::string& jid);
    void SendSubscribed(const std::string& jid);
    // Answers to a request (an iq of type get or set) with the given id from
    // `to` (empty: from the server for the account): an empty result, or
    // the error saying that the client offers no such service.
    void SendIqResult(const std::string& to, const std::string& id);
    void SendServiceUnavailable(const std::string& to, const std::string& id);
    void SendChatMessage(const char* to, const std::string& text);
    void SendEmoticon(const char* to, const std::string& state);
    void RequestBuddyFiles(const std::string& jid);
    void SendFileAvailable(const char* to, const std::string& file, const std::string& message);
    void SendAvatar(const char* to);
    void SendScene(const char* to);
    void SendPositionalUpdate(const char* to, float x, float y);
    void SendAdRequest(const std::string& size, const std::string& node, const std::string& campaign,
                       const std::string& zip, const std::string& ageGroup, const std::string& country,
                       const std::string& state, const std::string& gender);

    // The name a content setting is sent under: the file's path below the
    // avatars (or scenes) folder as "\" + components joined by "\" in upper
    // case; a setting in the older "folder/name" form sends the text after its
    // first '/'. Empty (nothing is sent) for "nothing", an empty value or a
    // value that is neither.
    static std::string ContentWireName(const std::string& setting, const std::string& folder);

private:
    void SendStreamHeader();
    void SendLogin();
    void SendRosterRequest();
    bool CreateSocket();
    void CloseSocket();
    void FailAttempt(const std::string& reason, int error);
    void LoseConnection(const char* debugText);
    void Flush();
    void Receive();
    std::string OwnAddress() const;
    std::string MessageStart(const std::string& to) const;
    // A message (start tag, then `rest`) to an explicit recipient that is
    // online and native, or, when absent, to every such roster entry in one send.
    void SendToOnlineNatives(const char* to, const std::string& rest);
    void SendContentChoice(const char* to, const std::string& setting, const std::string& folder,
                           const char* element);

    std::unique_ptr<platform::winsock::SocketLayer> m_sockets;
    std::string m_server;
    std::string m_fileServer;
    std::string m_username;
    std::string m_password;
    std::uint16_t m_port = ServerPort;
    platform::winsock::SocketHandle m_socket = platform::winsock::InvalidSocket;
    std::vector<char> m_buffer;
    std::string m_outgoing;
    State m_state = State::NeverConnected;
    double m_timeout = 0;
    double m_attemptStart = 0;
    bool m_credentialsChanged = false;
    int m_reconnectInterval = 0;
    double m_lastReceive = 0;
};

} // namespace korvanth::chat
