#include "chat/AdServerLink.h"

#include "chat/JabberConnection.h"
#include "chat/PeerText.h"
#include "client/base/DebugLog.h"
#include "client/base/ProgramEnvironment.h"
#include "client/base/StringUtil.h"
#include "platform/dde/InstanceMarker.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"

#include <wx/log.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <cstring>

namespace korvanth::chat {

namespace {

// The chat connection's own sends.
class JabberSender : public AdLinkSender {
public:
    void SendAdRequest(const std::string& size, const std::string& node, const std::string& campaign,
                       const std::string& zip, const std::string& ageGroup, const std::string& country,
                       const std::string& state, const std::string& gender) override
    {
        JabberConnection::Instance().SendAdRequest(size, node, campaign, zip, ageGroup, country, state, gender);
    }
    void SendPreferencesRequest() override { JabberConnection::Instance().SendPreferencesRequest(); }
    void SendFileAvailable(const char* to, const std::string& file, const std::string& message) override
    {
        JabberConnection::Instance().SendFileAvailable(to, file, message);
    }
};

class LinkCompanionPort : public CompanionLinkPort {
public:
    std::string RequestUpload(const std::string& localPath, const std::string& notification) override
    {
        return AdServerLink::Instance().RequestUpload(localPath, notification);
    }
    bool RequestDownload(const std::string& remoteName, const std::string& localPath) override
    {
        return AdServerLink::Instance().RequestDownload(remoteName, localPath);
    }
};

// The folder of the running program, native form.
std::string ProgramFolder()
{
    wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    return std::string(exe.GetPath().utf8_str());
}


void LogLine(const std::string& text)
{
    client::DebugLog::Instance() << text << std::endl;
}

// The line telling the user what is wrong with the file at `path`. The path
// is shown as a text from outside is (a folder's name may hold anything): on
// one line and set apart from the words around it.
std::string NotReadableLine(const std::string& path, const platform::paths::FileReadProblem& problem)
{
    using Kind = platform::paths::FileReadProblem::Kind;
    const std::string shown = "\"" + IsolatedPeerText(OneLine(path)) + "\"";
    switch (problem.kind) {
    case Kind::Missing: return "File not found: " + shown + "; not sent";
    case Kind::DanglingLink: return shown + " is a link to a file that is not there; not sent";
    case Kind::Folder: return shown + " is a folder, not a file; not sent";
    case Kind::NamedPipe: return shown + " is a named pipe, not a regular file; not sent";
    case Kind::Socket: return shown + " is a socket, not a regular file; not sent";
    case Kind::Device: return shown + " is a device, not a regular file; not sent";
    case Kind::CannotOpen: break;
    }
    return shown + " cannot be read (" + std::strerror(problem.error) + "); not sent";
}

} // namespace

// ------------------------------------------------------------ toolkit side

AdTextureServer::~AdTextureServer() = default;

wxConnectionBase* AdTextureServer::OnAcceptConnection(const wxString& topic)
{
    if (topic != AdServerLink::TopicName)
        return nullptr;
    LogLine("IPC Connection made");
    return new AdTextureConnection;
}

AdTextureConnection::AdTextureConnection()
{
    AdServerLink::Instance().SetConnection(this);
}

AdTextureConnection::~AdTextureConnection()
{
    AdServerLink::Instance().ForgetConnection(this);
}

bool AdTextureConnection::OnExecute(const wxString&, const void* data, size_t size, wxIPCFormat format)
{
    if (platform::dde::IsIpcTextFormat(format))
        AdServerLink::Instance().HandleReply(platform::dde::CopyIpcText(data, size));
    return true;
}

bool AdTextureConnection::OnStartAdvise(const wxString&, const wxString&)
{
    m_adviseStarted = true;
    return true;
}

bool AdTextureConnection::OnDisconnect()
{
    // The link deletes this connection.
    AdServerLink::Instance().OnDisconnect();
    return true;
}

// ------------------------------------------------------------ link

AdServerLink& AdServerLink::Instance()
{
    static AdServerLink link;
    return link;
}

AdServerLink::AdServerLink() = default;

AdServerLink::~AdServerLink()
{
    StopServer();
}

AdLinkSender& AdServerLink::Sender()
{
    static JabberSender jabber;
    return m_sender ? *m_sender : jabber;
}

void AdServerLink::StartServer()
{
    m_server.reset();
    m_server = std::make_unique<AdTextureServer>();
    {
        wxLogNull noLog;
        m_server->Register(ServiceName);
    }
    RunStartTest();
}

void AdServerLink::StopServer()
{
    // Deleting the server does not end its connections: the assistant is
    // told here that the client is going away.
    OnDisconnect();
    m_server.reset();
}

AdServerLink::StartTest AdServerLink::RunStartTest()
{
    if (platform::dde::IsInstanceRunning(MarkerTitle))
        return StartTest::Running;
    const bool started = m_launcher ? m_launcher() : StartAssistantProgram(ProgramFolder());
    return started ? StartTest::Started : StartTest::NotStarted;
}

std::optional<std::string> AdServerLink::FormatRequest(const std::vector<std::string>& fields)
{
    std::string text;
    for (const auto& field : fields) {
        if (field.empty() || field.find(',') != std::string::npos || platform::paths::IsAsciiSpace(field.front()) ||
            platform::paths::IsAsciiSpace(field.back()))
            return std::nullopt;
        if (!text.empty())
            text += ',';
        text += field;
    }
    return text;
}

AdServerLink::Outcome AdServerLink::SendRequest(const std::vector<std::string>& fields)
{
    const StartTest start = RunStartTest();
    auto text = FormatRequest(fields);
    if (!text) {
        LogLine("AdServerLink: request with a field that cannot be sent dropped");
        return Outcome::FieldRefused;
    }
    // Advise data sent before the assistant's advise loop runs would arrive
    // while it still waits for the loop's confirmation. Nothing is kept for
    // later: an assistant started just now connects a moment later and
    // takes the next request.
    if (!IsAssistantReady()) {
        LogLine("AdServerLink: request dropped: the assistant is not connected");
        switch (start) {
        case StartTest::Started: return Outcome::AssistantStarting;
        case StartTest::NotStarted: return Outcome::AssistantNotStarted;
        case StartTest::Running: break;
        }
        return Outcome::AssistantNotReady;
    }
    platform::dde::AdviseText(*m_connection, TopicName, *text);
    return Outcome::Sent;
}

std::string AdServerLink::NotTakenLine(Outcome outcome, bool upload)
{
    const std::string notTaken = upload ? "File not sent: " : "File not received: ";
    const std::string again =
        upload ? "send the file again in a moment" : "ask the buddy to send the file again in a moment";
    switch (outcome) {
    case Outcome::AssistantStarting:
        return notTaken + "the file assistant was not running; it is starting now, " + again;
    case Outcome::AssistantNotStarted: return notTaken + "the file assistant is not running and could not be started";
    case Outcome::AssistantNotReady: return notTaken + "the file assistant is not running yet; " + again;
    case Outcome::FieldRefused:
        return upload ? "File name contains ',' or '~'; not sent" : "Folder name contains ','; file not received";
    case Outcome::Sent: break;
    }
    return std::string();
}

void AdServerLink::RequestAdTexture(const std::string& file, const std::string& node, const std::string& campaign)
{
    SendRequest({file, node, campaign});
}

bool AdServerLink::RequestDownload(const std::string& remote, const std::string& local)
{
    const Outcome outcome = SendRequest({"DL", remote, local});
    if (outcome == Outcome::Sent)
        return true;
    ChatPorts::Console().AddCurrentLine(NotTakenLine(outcome, false));
    return false;
}

std::string AdServerLink::RequestUpload(const std::string& local, const std::string& notification)
{
    const auto refuse = [](const std::string& line) {
        ChatPorts::Console().AddCurrentLine(line);
        return line;
    };
    // What the assistant would not find or could not read whole goes no
    // further (and starts no assistant): the user hears what is wrong with
    // the file, before what is wrong with its name.
    if (const auto problem = platform::paths::WhyNotReadableFile(local)) {
        LogLine("AdServerLink: upload of a file that cannot be read dropped");
        return refuse(NotReadableLine(local, *problem));
    }
    // The assistant finds the file name in the notification's second part;
    // a path or name that would not arrive intact is refused here, where the
    // user can still be told.
    const std::string name = platform::paths::GetFileNamePart(local);
    const size_t first = notification.find('~');
    const size_t second = first == std::string::npos ? first : notification.find('~', first + 1);
    if (!FormatRequest({local, notification}) || second == std::string::npos ||
        notification.compare(first + 1, second - first - 1, name) != 0) {
        LogLine("AdServerLink: upload of a file whose path cannot be sent dropped");
        return refuse("File name contains ',' or '~'; not sent");
    }
    // The name a buddy is offered is the file's name behind the prefix the
    // assistant gives it on the server: one that would make that name too
    // long for the server and the buddy is not sent.
    if (name.size() > platform::paths::MaxSentFileNameBytes) {
        LogLine("AdServerLink: upload of a file whose name is too long dropped");
        return refuse("File name is too long to send (" + std::to_string(name.size()) + " bytes; at most " +
                      std::to_string(platform::paths::MaxSentFileNameBytes) + "); not sent");
    }
    // The name a buddy is offered: one the assistant and every buddy would
    // refuse is not sent.
    if (!platform::paths::IsPlainFileName(name)) {
        LogLine("AdServerLink: upload of a file whose name is not plain dropped");
        return refuse("File name contains control or text direction characters, or no character that shows; not sent");
    }
    const Outcome outcome = SendRequest({"UL", local, notification});
    if (outcome == Outcome::Sent)
        return {};
    return refuse(NotTakenLine(outcome, true));
}

void AdServerLink::HandleReply(const std::string& text)
{
    const auto fields = client::SplitString(text.c_str(), ',');
    if (fields.size() == 1) {
        const std::string& notification = fields[0];
        const size_t first = notification.find('~');
        const size_t second = first == std::string::npos ? first : notification.find('~', first + 1);
        if (second == std::string::npos) {
            LogLine("AdServerLink: upload answer without recipient, file and description ignored");
            return;
        }
        const std::string recipient = notification.substr(0, first);
        const std::string file = notification.substr(first + 1, second - first - 1);
        const std::string description = notification.substr(second + 1);
        Sender().SendFileAvailable(recipient.c_str(), file, description);
        ChatPorts::Console().AddWorldLine("Upload complete: Notifying recipient . . . ");
        ChatPorts::Console().AddCurrentLine("Upload complete: Notifying recipient . . . ");
        return;
    }
    if (fields.size() >= 3) {
        if (!platform::paths::IsPlainFileName(fields[0])) {
            LogLine("AdServerLink: ad answer with a bad file name ignored");
            return;
        }
        m_campaign = fields[2];
        const std::string cache = m_cacheFolder.empty()
                                      ? platform::paths::ToInternal(ProgramFolder()) + "\\cache"
                                      : m_cacheFolder;
        ApplyAdTexture(cache + "//" + fields[0], fields[1]);
    }
}

void AdServerLink::SetConnection(AdTextureConnection* connection)
{
    AdTextureConnection* old = m_connection;
    m_connection = connection;
    if (old && old != connection) {
        old->Disconnect();
        LogLine("IPC Client disconnected");
        delete old;
    }
}

void AdServerLink::OnDisconnect()
{
    AdTextureConnection* connection = m_connection;
    if (!connection)
        return;
    m_connection = nullptr;
    connection->Disconnect();
    LogLine("IPC Client disconnected");
    delete connection;
}

void AdServerLink::ForgetConnection(AdTextureConnection* connection)
{
    if (m_connection == connection)
        m_connection = nullptr;
}

bool StartAssistantProgram(const std::string& folder)
{
    // The assistant works in the program folder (its "cache" is the one the
    // client reads), with the user's environment.
    const std::string path = folder + "/" + AdServerLink::ProgramName;
    if (client::StartProgram(path, {}, folder))
        return true;
    const int error = errno;
    LogLine("AdServerLink: the assistant " + path + " could not be started: " + std::strerror(error));
    return false;
}

CompanionLinkPort& AdServerLinkCompanionPort()
{
    static LinkCompanionPort port;
    return port;
}

} // namespace korvanth::chat
