#include "gui/GuiPorts.h"

#include <ostream>

#include "chat/JabberConnection.h"
#include "chat/PortSlot.h"
#include "client/base/DebugLog.h"
#include "client/services/SoundManager.h"

namespace korvanth::gui {

namespace {

// Before the client starts and after it ends: nothing happens, and the
// day/night speed is the client's own default.
class QuietShell final : public ClientShellPort {
public:
    void SwitchConversation(Conversation&) override {}
    void LogOut(bool) override {}
    void LoadScene(const std::string&) override {}
    bool LoadAvatar(const std::string&, bool, bool) override { return false; }
    void RelayoutBuddyMeshes() override {}
    void SetCameraCuts(int) override {}
    float GetDayNightSpeed() override { return m_speed; }
    void SetDayNightSpeed(float speed) override { m_speed = speed; }
    wxFrame* GetHostFrame() override { return nullptr; }
    void PlayOwnEmotion(const std::string&) override {}
    void OnKeyDown(int) override {}
    void OnSpecialKeyDown(int) override {}
    void ToggleConfigWindow() override {}
    void ToggleFirstTimeUserDialog() override {}
    void ToggleAboutWindow() override {}
    void ToggleEmoticonWindow() override {}
    void ToggleBuddyWindow() override {}
    void ToggleStatusWindow() override {}
    void ToggleFileTransferWindow() override {}
    void ToggleNewVersionDialog(const std::string&, const std::string&) override {}

private:
    float m_speed = 0.3f;
};

// Without an accept dialog no file is taken.
class DroppingFileOffer final : public FileOfferPort {
public:
    std::optional<std::string> ShowFileOffer(const std::string& file, const std::string&,
                                             const std::string& sender) override
    {
        client::DebugLog::Instance() << "File offer from " << sender << " dropped: " << file << std::endl;
        return std::nullopt;
    }
};

chat::PortSlot<ClientShellPort, QuietShell> g_shell;
chat::PortSlot<FileOfferPort, DroppingFileOffer> g_fileOffer;
chat::JabberConnection* g_connection = nullptr;
client::SoundManager* g_sound = nullptr;

} // namespace

ClientShellPort& GuiPorts::Shell() { return g_shell.Get(); }

chat::JabberConnection& GuiPorts::Connection()
{
    return g_connection != nullptr ? *g_connection : chat::JabberConnection::Instance();
}

client::SoundManager& GuiPorts::Sound()
{
    return g_sound != nullptr ? *g_sound : client::SoundManager::Instance();
}

FileOfferPort& GuiPorts::FileOffer() { return g_fileOffer.Get(); }

void GuiPorts::Install(ClientShellPort* port) { g_shell.installed = port; }
void GuiPorts::Install(chat::JabberConnection* connection) { g_connection = connection; }
void GuiPorts::Install(client::SoundManager* sound) { g_sound = sound; }
void GuiPorts::Install(FileOfferPort* port) { g_fileOffer.installed = port; }

void GuiPorts::ResetAll()
{
    g_shell.installed = nullptr;
    g_connection = nullptr;
    g_sound = nullptr;
    g_fileOffer.installed = nullptr;
}

} // namespace korvanth::gui
