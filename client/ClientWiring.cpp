/*
 * Forwards the calls of the chat module, the windows and the ad link to the 3D client, the
 * resource paths, the sound manager and the program clock. Buddies handed in are looked up again
 * in the roster by JID, so the client only ever gets roster entries. Settings writes that are not
 * saved become one console line per user action, paced by a shared state that CallAfter and the
 * idle event move from Quiet through Queued, Written and Ending back to Quiet. ClientWiring hooks
 * the settings notice at construction, installs the ports in Install once the client exists, and
 * takes them out again in Reset.
 */
#include "client/ClientWiring.h"

#include "chat/AdServerLink.h"
#include "chat/BuddyList.h"
#include "chat/JabberConnection.h"
#include "client/Application3D.h"
#include "client/Chat3DClient.h"
#include "client/TnxWxAppFrame.h"
#include "client/base/Settings.h"
#include "client/services/ResourcePaths.h"
#include "client/services/SoundManager.h"
#include "gui/ConversationManager.h"
#include "gui/GuiCommandDispatcher.h"

#include <wx/app.h>

namespace korvanth::client {

namespace {

// Callers make no client call when this is null, so a buddy no longer in the roster is dropped
// silently.
chat::Buddy* InRoster(const chat::Buddy& buddy)
{
    return chat::BuddyList::Instance().Find(buddy.GetJid());
}

// A line in Buddy World and, while a buddy conversation is current, in that
// one too: the user sees it where they are, once in each.
void SayWhereTheUserIs(const std::string& line)
{
    chat::ChatPorts::Console().AddWorldLine(line);
    // An empty JID means the world conversation is current; the line then goes only to the world
    // console, not twice there.
    if (!chat::StanzaPorts::Conversations().GetCurrentBuddyJid().empty())
        chat::ChatPorts::Console().AddCurrentLine(line);
}

} // namespace

void SceneHooksAdapter::SetRemoteAvatarTarget(float x, float y)
{
    m_client.SetRemoteAvatarTarget(x, y);
}
void SceneHooksAdapter::PlayRemoteEmoticon(const std::string& emotion)
{
    m_client.PlayRemoteEmoticon(emotion.c_str());
}
void SceneHooksAdapter::NotifyBuddyAvatarChanged(const chat::Buddy& buddy)
{
    if (chat::Buddy* entry = InRoster(buddy))
        m_client.NotifyBuddyAvatarChanged(entry);
}
void SceneHooksAdapter::UpdateConversationType(const chat::Buddy* buddy)
{
    // Null is passed on as "no buddy"; a buddy missing from the roster makes no call at all, so
    // the type is not reset.
    if (buddy == nullptr) {
        m_client.UpdateConversationType(nullptr);
    } else if (chat::Buddy* entry = InRoster(*buddy)) {
        m_client.UpdateConversationType(entry);
    }
}
void SceneHooksAdapter::NotifyBuddyStatusChanged(const chat::Buddy& buddy)
{
    if (chat::Buddy* entry = InRoster(buddy))
        m_client.NotifyBuddyStatusChanged(entry);
}
void SceneHooksAdapter::RefreshBuddyWindow()
{
    m_client.RefreshBuddyWindow();
}
void SceneHooksAdapter::StartCutCamera()
{
    m_client.StartCutCamera();
}
int SceneHooksAdapter::GetCameraCuts()
{
    return m_client.GetCameraCuts();
}
void SceneHooksAdapter::LogOut(bool keepRoster)
{
    m_client.LogOut(keepRoster);
}

void ClientShellAdapter::SwitchConversation(gui::Conversation& target)
{
    const int state = target.GetState();
    // The world conversation always hands the client a null buddy, whatever GetBuddy returns for
    // it.
    m_client.SwitchConversation(state == gui::Conversation::World ? nullptr : target.GetBuddy(), state);
}
wxFrame* ClientShellAdapter::GetHostFrame()
{
    return m_client.GetFrame();
}
void ClientShellAdapter::RelayoutBuddyMeshes()
{
    m_client.RelayoutBuddyMeshes();
}
void ClientShellAdapter::LogOut(bool keepRoster)
{
    m_client.LogOut(keepRoster);
}
bool ClientShellAdapter::LoadScene(const std::string& file)
{
    return m_client.LoadScene(file.c_str());
}
bool ClientShellAdapter::LoadAvatar(const std::string& file, bool keepPosition, bool remote)
{
    return m_client.LoadAvatar(file.c_str(), keepPosition, remote);
}
void ClientShellAdapter::PlayOwnEmotion(const std::string& name)
{
    if (AvatarFigure* avatar = m_client.GetLocalAvatar())
        avatar->SetEmotion(name);
}
void ClientShellAdapter::SetCameraCuts(int mode)
{
    m_client.SetCameraCuts(mode);
}
float ClientShellAdapter::GetDayNightSpeed()
{
    return m_client.GetDayNightSpeed();
}
void ClientShellAdapter::SetDayNightSpeed(float speed)
{
    m_client.SetDayNightSpeed(speed);
}
void ClientShellAdapter::OnKeyDown(int key)
{
    m_client.OnKeyDown(key, 0, 0);
}
void ClientShellAdapter::OnSpecialKeyDown(int key)
{
    m_client.OnSpecialKeyDown(key, 0, 0);
}
void ClientShellAdapter::ToggleConfigWindow()
{
    m_client.ToggleConfigWindow();
}
void ClientShellAdapter::ToggleFirstTimeUserDialog()
{
    m_client.ToggleFirstTimeUserDialog();
}
void ClientShellAdapter::ToggleAboutWindow()
{
    m_client.ToggleAboutWindow();
}
void ClientShellAdapter::ToggleEmoticonWindow()
{
    m_client.ToggleEmoticonWindow();
}
void ClientShellAdapter::ToggleBuddyWindow()
{
    m_client.ToggleBuddyWindow();
}
void ClientShellAdapter::ToggleStatusWindow()
{
    m_client.ToggleStatusWindow();
}
void ClientShellAdapter::ToggleFileTransferWindow()
{
    m_client.ToggleFileTransferWindow();
}
void ClientShellAdapter::ToggleNewVersionDialog(const std::string& message, const std::string& address)
{
    m_client.ToggleNewVersionDialog(message, address);
}

bool HostFrameAdapter::IsIconised()
{
    TnxWxAppFrame* frame = m_client.GetFrame();
    // No frame yet, or none any more, reads as not iconised.
    return frame != nullptr && frame->IsIconisedNow();
}
void HostFrameAdapter::Iconise(bool iconise)
{
    if (TnxWxAppFrame* frame = m_client.GetFrame())
        frame->Iconize(iconise);
}
void HostFrameAdapter::Show()
{
    if (TnxWxAppFrame* frame = m_client.GetFrame())
        frame->Show(true);
}
void HostFrameAdapter::Hide()
{
    if (TnxWxAppFrame* frame = m_client.GetFrame())
        frame->Show(false);
}
void HostFrameAdapter::Raise()
{
    if (TnxWxAppFrame* frame = m_client.GetFrame())
        frame->Raise();
}
// Left to the client, unlike the other calls here, which act on the frame directly and do nothing
// while there is none.
void HostFrameAdapter::Close()
{
    m_client.CloseFrame();
}
void HostFrameAdapter::Restore()
{
    if (TnxWxAppFrame* frame = m_client.GetFrame()) {
        // The frame is de-iconised, then shown, then raised, so a minimised or hidden frame ends
        // up visible and on top.
        frame->Iconize(false);
        frame->Show(true);
        frame->Raise();
    }
}

bool SoundAdapter::PlaySoundFile(const std::string& name, bool loop)
{
    return SoundManager::Instance().PlaySoundFile(name, loop);
}

double ClockAdapter::Now()
{
    return Application3D::GetTimeInSeconds();
}

std::string ContentAdapter::GetAvatarsFolder()
{
    return ResourcePaths::Instance().GetAvatarsFolder();
}
std::string ContentAdapter::GetScenesFolder()
{
    return ResourcePaths::Instance().GetScenesFolder();
}
std::string ContentAdapter::GetAvatarSetting()
{
    return ResourcePaths::Instance().GetAvatarSetting();
}
std::string ContentAdapter::GetSceneSetting()
{
    return ResourcePaths::Instance().GetSceneSetting();
}
std::string ContentAdapter::GetBuddyAvatarFile(const std::string& jid)
{
    return ResourcePaths::Instance().GetBuddyAvatarFile(jid);
}
std::string ContentAdapter::GetDefaultScene()
{
    return ResourcePaths::Instance().GetDefaultScene();
}

void SettingsNoticeAdapter::Tell(const std::string& line)
{
    // Only the first write of an action is told; every later one finds the state past Quiet and is
    // dropped.
    if (*m_state != State::Quiet)
        return;
    // Without an application object there is no loop to defer to: the line is written at once and
    // the state stays Quiet, so each line is told.
    if (wxTheApp == nullptr) {
        SayWhereTheUserIs(line);
        return;
    }
    // Written once the program is back in the event loop, when the world
    // console stands (at start-up too).
    *m_state = State::Queued;
    // The lambda holds its own share of the state, so it can still run after the wiring is
    // destroyed.
    wxTheApp->CallAfter([state = m_state, line] {
        SayWhereTheUserIs(line);
        *state = State::Written;
    });
}

void SettingsNoticeAdapter::OnIdle(wxIdleEvent& event)
{
    // Skipped so the other idle handlers still run.
    event.Skip();
    if (*m_state != State::Written)
        return;
    // The toolkit deletes the windows closed meanwhile right after the
    // application's idle event: their places belong to the same action.
    *m_state = State::Ending;
    // Trace: Tell sets Queued; the queued call writes the line and sets Written; idle sets Ending;
    // windows deleted now have their writes dropped; this call sets Quiet; the next write is told
    // again.
    wxTheApp->CallAfter([state = m_state] {
        if (*state == State::Ending)
            *state = State::Quiet;
    });
}

// Handlers are bound to the address of m_settingsNotice, which is why the wiring cannot be copied.
ClientWiring::ClientWiring()
{
    // From the first settings write of the start-up on, before the rest is
    // wired: a write that is not saved is told once the world console
    // stands.
    Settings::SetNotSavedNotice([this](const std::string& line) { m_settingsNotice.Tell(line); });
    // The same condition guards the Unbind in the destructor, so binding and unbinding stay
    // paired.
    if (wxTheApp != nullptr)
        wxTheApp->Bind(wxEVT_IDLE, &SettingsNoticeAdapter::OnIdle, &m_settingsNotice);
}

ClientWiring::~ClientWiring()
{
    // Ports are reset before the notice hook and the idle binding are removed; the Reset guard
    // makes this a no-op after OnExit.
    Reset();
    Settings::SetNotSavedNotice(nullptr);
    if (wxTheApp != nullptr)
        wxTheApp->Unbind(wxEVT_IDLE, &SettingsNoticeAdapter::OnIdle, &m_settingsNotice);
}

void ClientWiring::Install(Chat3DClient& client)
{
    m_scene = std::make_unique<SceneHooksAdapter>(client);
    m_shell = std::make_unique<ClientShellAdapter>(client);
    m_frame = std::make_unique<HostFrameAdapter>(client);
    // The root is asked for on each use, not kept, and the captured client must outlive Reset.
    m_adScene = std::make_unique<EngineAdScene>([&client] { return client.GetOpaqueRoot(); });
    m_windows.SetSwitchHandler([&client](chat::Buddy* buddy, int state) { client.SwitchConversation(buddy, state); });

    // The content port first: the roster asks it for every new buddy's files.
    chat::ChatPorts::Install(&m_content);
    chat::ChatPorts::Install(&m_clock);
    chat::ChatPorts::Install(&m_sound);
    chat::ChatPorts::Install(&m_consoles);
    chat::ChatPorts::Install(&gui::GuiCommandDispatcher::Instance());
    chat::ChatPorts::Install(m_scene.get());
    chat::ChatPorts::Install(&chat::AdServerLinkCompanionPort());
    chat::StanzaPorts::Install(&m_conversations);
    // HostFrameAdapter derives from both ports, so the cast picks which Install overload takes it.
    chat::StanzaPorts::Install(static_cast<chat::HostFramePort*>(m_frame.get()));
    chat::StanzaPorts::Install(&chat::CompanionLinkAds());
    gui::GuiPorts::Install(m_shell.get());
    gui::GuiPorts::Install(static_cast<gui::MainWindowPort*>(m_frame.get()));
    gui::GuiPorts::Install(&chat::JabberConnection::Instance());
    gui::GuiPorts::Install(&m_fileOffers);
    // Undone first in Reset, before the adapter it points to is destroyed.
    chat::AdServerLink::Instance().SetScene(m_adScene.get());
    m_installed = true;
}

void ClientWiring::Reset()
{
    if (!m_installed)
        return;
    // Cleared first, so a second call (OnExit, then the destructor) returns at once.
    m_installed = false;
    chat::AdServerLink::Instance().SetScene(nullptr);
    // The ports are back at their defaults before the adapters they pointed to are freed below.
    chat::ChatPorts::ResetAll();
    chat::StanzaPorts::ResetAll();
    gui::GuiPorts::ResetAll();
    m_windows.SetSwitchHandler(nullptr);
    m_adScene.reset();
    m_frame.reset();
    m_shell.reset();
    m_scene.reset();
}

} // namespace korvanth::client
