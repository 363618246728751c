#pragma once
// The client's end of the companion link to the transfer assistant
// (Mabrel): the link's server and its one connection, the start of the
// assistant when it is not running, the three requests (ad picture, file
// download, file upload) and the handling of the assistant's answers. The
// same object carries the ad rotation state: the user's demographics, the
// campaign, the scene's ad slots and the rotation clock.
//
// The link is the toolkit's IPC on a Unix-domain socket in the user's
// private folder (service "AdServerClient", topic and advise item
// "AdTexture"); requests go as advise texts, answers come as execute texts.

#include "chat/AdSlots.h"
#include "chat/ChatPorts.h"
#include "platform/dde/DdeLink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvanth::chat {

class AdTextureConnection;

// The chat connection's sends that the link uses.
class AdLinkSender {
public:
    virtual ~AdLinkSender() = default;
    virtual void SendAdRequest(const std::string& size, const std::string& node, const std::string& campaign,
                               const std::string& zip, const std::string& ageGroup, const std::string& country,
                               const std::string& state, const std::string& gender) = 0;
    virtual void SendPreferencesRequest() = 0;
    virtual void SendFileAvailable(const char* to, const std::string& file, const std::string& message) = 0;
};

class AdTextureServer : public platform::dde::DdeServer {
public:
    ~AdTextureServer() override;
    // Topic "AdTexture" only; a new connection replaces the held one.
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;
};

class AdTextureConnection : public wxConnection {
public:
    // Registers itself with the link.
    AdTextureConnection();
    ~AdTextureConnection() override;
    bool OnExecute(const wxString& topic, const void* data, size_t size, wxIPCFormat format) override;
    bool OnStartAdvise(const wxString& topic, const wxString& item) override;
    bool OnDisconnect() override;

    // True once the assistant has started its advise loop: only then do
    // requests reach it.
    bool IsAdviseStarted() const { return m_adviseStarted; }

private:
    bool m_adviseStarted = false;
};

class AdServerLink {
public:
    static constexpr const char* ServiceName = "AdServerClient";
    static constexpr const char* TopicName = "AdTexture";
    static constexpr const char* MarkerTitle = "Quorvale";
    static constexpr const char* ProgramName = "Mabrel";
    static constexpr std::uint32_t AdPeriodSeconds = 30;

    static AdServerLink& Instance();
    AdServerLink();
    virtual ~AdServerLink();
    AdServerLink(const AdServerLink&) = delete;
    AdServerLink& operator=(const AdServerLink&) = delete;

    // The link's server, then the assistant start test.
    void StartServer();
    // Drops the connection (the assistant then ends) and the server.
    void StopServer();

    // The requests; each first runs the start test and is dropped while no
    // assistant is connected. An ad picture is asked for again by the
    // rotation; a file the user sends or accepts is refused where the user
    // sees it, with a line in the current console saying why (the file
    // assistant is not running, or the file's path or name cannot be sent
    // or would be refused at the other end): a download gives false, an
    // upload that line (and nothing when the file is on its way), for the
    // window it was sent from. An upload of a path that names no regular
    // file this user may read (platform::paths::WhyNotReadableFile) is
    // refused before anything else, whatever the assistant's state, and
    // starts no assistant.
    void RequestAdTexture(const std::string& file, const std::string& node, const std::string& campaign);
    bool RequestDownload(const std::string& remote, const std::string& local);
    std::string RequestUpload(const std::string& local, const std::string& notification);

    // An answer of the assistant.
    void HandleReply(const std::string& text);

    // Connection bookkeeping (called by the connection and the toolkit).
    void SetConnection(AdTextureConnection* connection);
    void OnDisconnect();
    void ForgetConnection(AdTextureConnection* connection);

    // Ad rotation.
    void SetZip(const std::string& text) { m_zip = text; }
    void SetAgeGroup(const std::string& text) { m_ageGroup = text; }
    void SetCountry(const std::string& text) { m_country = text; }
    void SetState(const std::string& text) { m_state = text; }
    void SetGender(const std::string& text) { m_gender = text; }
    // Reads the slot file (relative to the working folder: the scene's
    // folder while a scene loads); a missing file keeps the old slots. The
    // rotation restarts with the first slot either way.
    void LoadAdSlots(const std::string& fileName);
    // Once per frame: at most one request per 30 seconds of unpaused time.
    void Tick(std::uint32_t now, bool paused);
    // Puts the picture at `picturePath` on the scene object `nodeName`.
    void ApplyAdTexture(const std::string& picturePath, const std::string& nodeName);

    // The texts of the three requests; nothing when a field cannot travel
    // (empty, with ',' or with white space at either end).
    static std::optional<std::string> FormatRequest(const std::vector<std::string>& fields);

    // Seams. Without a launcher the assistant beside the client program is
    // started (a launcher returns whether it started one); without a sender
    // the chat connection sends; without a scene no picture is applied. The
    // cache folder defaults to "cache" in the program's folder, where the
    // assistant it starts keeps it.
    void SetAssistantLauncher(std::function<bool()> launcher) { m_launcher = std::move(launcher); }
    void SetSender(AdLinkSender* sender) { m_sender = sender; }
    void SetScene(AdScenePort* scene) { m_scene = scene; }
    void SetCacheFolder(const std::string& folder) { m_cacheFolder = folder; }

    bool HasServer() const { return m_server != nullptr; }
    bool HasConnection() const { return m_connection != nullptr; }
    // Connected with the advise loop started: requests are delivered.
    bool IsAssistantReady() const { return m_connection && m_connection->IsAdviseStarted(); }
    const std::string& GetCampaign() const { return m_campaign; }
    const std::vector<AdSlot>& GetAdSlots() const { return m_adSlots; }
    std::uint32_t GetRotationIndex() const { return m_rotationIndex; }

private:
    // What became of a request.
    enum class Outcome {
        Sent,
        FieldRefused, // a field cannot travel
        AssistantStarting, // not running; this request's start test started it
        AssistantNotStarted, // not running, and it could not be started
        AssistantNotReady, // running, but not (yet) connected with its advise loop
    };
    enum class StartTest { Running, Started, NotStarted };

    StartTest RunStartTest();
    Outcome SendRequest(const std::vector<std::string>& fields);
    // The line telling the user why a file was not sent (or received) when
    // the assistant did not take it.
    static std::string NotTakenLine(Outcome outcome, bool upload);
    AdLinkSender& Sender();

    std::string m_zip;
    std::string m_ageGroup;
    std::string m_country;
    std::string m_state;
    std::string m_gender;
    std::string m_campaign;
    std::uint32_t m_rotationIndex = 0;
    std::uint32_t m_lastRequestTime = 0;
    std::uint32_t m_elapsed = 0;
    std::unique_ptr<AdTextureServer> m_server;
    std::vector<AdSlot> m_adSlots;
    AdTextureConnection* m_connection = nullptr;

    std::function<bool()> m_launcher;
    AdLinkSender* m_sender = nullptr;
    AdScenePort* m_scene = nullptr;
    std::string m_cacheFolder;
};

// Starts the assistant program of that (native) folder in that folder,
// without arguments and without waiting; the outcome is not followed. False,
// with a debug line saying why, when it could not be started.
bool StartAssistantProgram(const std::string& folder);

// The companion port of the chat module over the link, for ChatPorts::Install.
CompanionLinkPort& AdServerLinkCompanionPort();

} // namespace korvanth::chat
