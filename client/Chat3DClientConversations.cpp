// Chat3DClient: what the chat and the windows tell the 3D view (buddies,
// conversations, emotions, positions), the window toggles, log-out and
// shutdown.

#include "client/Chat3DClient.h"

#include "chat/AdServerLink.h"
#include "chat/Buddy.h"
#include "chat/BuddyList.h"
#include "chat/JabberConnection.h"
#include "client/TnxWxAppFrame.h"
#include "client/base/DebugLog.h"
#include "client/services/ResourcePaths.h"
#include "client/services/SoundManager.h"
#include "client/services/WalkPathLibrary.h"
#include "engine/core/Node.h"
#include "engine/core/Renderer.h"
#include "engine/effects/WireframeState.h"
#include "gui/platform/WindowLookup.h"
#include "platform/paths/TextRules.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/taskbar.h>

namespace korvanth::client {

namespace {

bool IsBuddyState(int state)
{
    // States 1 to 3 each show one buddy's avatar. State 4 shows buddy meshes instead.
    return state >= 1 && state <= 3;
}

bool SameBuddy(const chat::Buddy* a, const chat::Buddy* b)
{
    // Equal pointers (including two nulls) or equal JIDs count as the same buddy. A buddy and null
    // never match.
    return a == b || (a != nullptr && b != nullptr && a->GetJid() == b->GetJid());
}

} // namespace

void Chat3DClient::NotifyBuddyStatusChanged(chat::Buddy* buddy)
{
    if (buddy == nullptr)
        return;
    DebugLog::Instance() << "NotifyBuddyStatusChanged: " << buddy->GetJid() << " changed" << std::endl;
    // Online buddies get a walk start point in the current scene. Offline buddies give theirs up.
    if (buddy->IsOnline())
        m_walkPaths.AssignStartPoint(ResourcePaths::Instance().GetSceneSetting(), buddy->GetJid());
    else
        m_walkPaths.ReleaseStartPoint(buddy->GetJid());

    const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
    // Meshes change only while the current conversation is in state 4 and meshes exist.
    if (current && current->state == 4 && m_buddyMeshes) {
        if (buddy->IsOnline())
            m_buddyMeshes->AddBuddy(buddy, m_model);
        else
            m_buddyMeshes->RemoveBuddy(buddy);
    }
    RefreshBuddyWindow();
}

void Chat3DClient::NotifyBuddyAvatarChanged(chat::Buddy* buddy)
{
    const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
    if (!current || buddy == nullptr)
        return;
    // In a one-buddy state with that same buddy, the avatar is reloaded and placed at the start
    // point only if the new file loads.
    if (IsBuddyState(current->state) && SameBuddy(current->buddy, buddy)) {
        // An avatar file that does not load leaves the buddy's avatar where it is.
        if (LoadAvatar(buddy->GetAvatarFile().c_str(), true, true))
            PlaceRemoteAvatarAtStart(*buddy);
    } else if (current->state == 4 && m_buddyMeshes && buddy->IsOnline()) {
        // Removing before adding rebuilds the buddy's mesh from the new avatar. Offline buddies
        // are left alone.
        m_buddyMeshes->RemoveBuddy(buddy);
        m_buddyMeshes->AddBuddy(buddy, m_model);
    }
}

void Chat3DClient::UpdateConversationType(chat::Buddy* buddy)
{
    // A null buddy reclassifies the current conversation.
    const std::optional<ConversationView> conversation =
        buddy != nullptr ? m_windows.FindConversation(*buddy) : m_windows.GetCurrentConversation();
    // Only states 1 and 2 are reclassified: 1 when the buddy's scene file matches the user's
    // scene, 2 otherwise. State 3 is left as it is.
    if (conversation && conversation->buddy != nullptr && (conversation->state == 1 || conversation->state == 2)) {
        // Scene paths compare without regard to case, as the chat module and
        // the conversations compare them.
        const std::string scene = ResourcePaths::Instance().GetSceneSetting();
        if (platform::paths::SameNameIgnoringCase(scene, conversation->buddy->GetSceneFile())) {
            m_windows.SetConversationState(*conversation->buddy, 1);
            DebugLog::Instance() << "Convo type has been changed to KOR_SAME" << std::endl;
        } else {
            m_windows.SetConversationState(*conversation->buddy, 2);
            DebugLog::Instance() << "Convo type has been changed to KOR_DIFF" << std::endl;
        }
    }
    const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
    // In state 4, the mesh is rebuilt so it reflects the buddy's changed details.
    if (m_buddyMeshes && buddy != nullptr && buddy->IsOnline() && current && current->state == 4) {
        m_buddyMeshes->RemoveBuddy(buddy);
        m_buddyMeshes->AddBuddy(buddy, m_model);
    }
}

void Chat3DClient::PlayRemoteEmoticon(const char* name)
{
    const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
    if (!current || (current->state != 1 && current->state != 2) || name == nullptr)
        return;
    // In cut modes 2 and 3, an emoticon restarts the cut camera at the current frame time.
    if (m_cameraCuts == 2 || m_cameraCuts == 3)
        m_cutStart = m_now;
    if (m_remoteAvatar)
        m_remoteAvatar->SetEmotion(name);
}

void Chat3DClient::SetRemoteAvatarTarget(float x, float y)
{
    // A peer's position that is not a finite number is no position.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
    // Targets are applied only in state 1, where both users share a scene.
    if (m_remoteAvatar && current && current->state == 1)
        m_remoteAvatar->SetTarget(Tnx::Vector2(x, y));
}

void Chat3DClient::StartCutCamera()
{
    m_cutStart = m_now;
}

void Chat3DClient::DropRemoteAvatar()
{
    if (!m_remoteAvatar)
        return;
    // The dust sits under a different parent than the avatar node, so each is detached from its
    // own parent before the figure is freed.
    if (Tnx::Spatial* dust = m_remoteAvatar->GetDustNode()) {
        if (Tnx::Node* parent = dust->GetParent())
            parent->DetachChild(dust);
    }
    Tnx::Node& avatar = m_remoteAvatar->GetNode();
    if (Tnx::Node* parent = avatar.GetParent())
        parent->DetachChild(&avatar);
    m_remoteAvatar.reset();
}

void Chat3DClient::DropBuddyMeshes()
{
    if (!m_buddyMeshes)
        return;
    // Detaching before the reset removes the meshes from the scene graph before their figure goes.
    Tnx::Node& meshes = m_buddyMeshes->GetNode();
    if (Tnx::Node* parent = meshes.GetParent())
        parent->DetachChild(&meshes);
    m_buddyMeshes.reset();
}

void Chat3DClient::SwitchConversation(chat::Buddy* buddy, int state)
{
    DebugLog::Instance() << "Chat3DClient : Switching convos..." << std::endl;
    // Any running cut is stopped by returning m_cutStart to -1, its starting value.
    m_cutStart = -1.0f;
    if (const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
        current && !(SameBuddy(current->buddy, buddy) && current->state == state)) {
        if (IsBuddyState(current->state))
            DropRemoteAvatar();
        else if (current->state == 4)
            DropBuddyMeshes();
    }
    if (IsBuddyState(state) && buddy != nullptr) {
        // The avatar is loaded fresh (keepPosition false) and then put at the buddy's start point.
        // The load result is not checked.
        LoadAvatar(buddy->GetAvatarFile().c_str(), false, true);
        PlaceRemoteAvatarAtStart(*buddy);
    } else if (state == 4 && m_figures != nullptr && m_opaqueNodes != nullptr && !m_buddyMeshes) {
        m_buddyMeshes = m_figures->MakeBuddyMeshes(m_opaqueNodes, m_model);
    }
    if (m_sceneRoot) {
        // The graph is refreshed right away so attached or detached nodes have current world
        // transforms and render states before the next draw.
        m_sceneRoot->UpdateWorld(0.0f, true);
        m_sceneRoot->UpdateRenderStates();
    }
}

void Chat3DClient::RelayoutBuddyMeshes()
{
    if (m_buddyMeshes)
        m_buddyMeshes->ReloadAll(m_model);
}

void Chat3DClient::LogOut(bool keepRoster)
{
    // The roster's buddies stay when it is kept, and with them the
    // conversations that hold lines; emptying it takes every conversation.
    if (keepRoster)
        m_windows.CloseBuddyConversationsAtLogOut();
    else
        m_windows.CloseAllBuddyConversations();
    // Conversations close before the connection ends and before the roster changes.
    m_connection.Disconnect();
    // A kept roster gives every buddy status 3. Otherwise every entry is removed.
    if (keepRoster)
        m_buddies.SetAllStatus(3);
    else
        m_buddies.RemoveAll();
    if (m_buddyMeshes)
        m_buddyMeshes->RemoveAll();
    RefreshBuddyWindow();
}

void Chat3DClient::RefreshBuddyWindow()
{
    // The buddy window is refreshed only if it is open.
    if (wxWindow* window = gui::FindLiveWindowByName("m_buddy_window"))
        m_windows.RefreshBuddies(window);
}

void Chat3DClient::ToggleWindow(const std::string& name, int x, int y)
{
    // An open window is marked destroyed before it is closed, so lookups by name no longer find
    // it.
    if (wxWindow* open = gui::FindLiveWindowByName(name)) {
        gui::MarkDestroyed(open);
        open->Close(true);
        return;
    }
    // The window is created with the frame as parent at the given position. A null result shows
    // nothing.
    if (wxWindow* window = m_windows.CreateToolWindow(name, GetFrame(), x, y)) {
        window->Raise();
        window->Show(true);
    }
}

void Chat3DClient::ToggleConfigWindow()
{
    ToggleWindow("m_config_window", 50, 50);
}
void Chat3DClient::ToggleFirstTimeUserDialog()
{
    ToggleWindow("FirstTimeUserDialog", -1, -1);
}
void Chat3DClient::ToggleAboutWindow()
{
    ToggleWindow("m_about_window", 50, 50);
}
void Chat3DClient::ToggleEmoticonWindow()
{
    ToggleWindow("m_emoticon_window", 50, 50);
}
void Chat3DClient::ToggleBuddyWindow()
{
    ToggleWindow("m_buddy_window", 50, 50);
}
void Chat3DClient::ToggleStatusWindow()
{
    ToggleWindow("m_status_window", 50, 50);
}

void Chat3DClient::ToggleNewVersionDialog(const std::string& message, const std::string& address)
{
    if (wxWindow* open = gui::FindLiveWindowByName("NewVersionUpdate")) {
        gui::MarkDestroyed(open);
        open->Close(true);
        return;
    }
    if (wxWindow* window = m_windows.CreateNewVersionDialog(GetFrame(), message, address)) {
        window->Raise();
        window->Show(true);
    }
}

void Chat3DClient::ToggleFileTransferWindow()
{
    bool anyOnline = false;
    // The search stops at the first buddy who is online over the "KOR" transport.
    for (unsigned i = 0; i < m_buddies.GetCount() && !anyOnline; ++i) {
        const chat::Buddy* buddy = m_buddies.GetBuddy(i);
        anyOnline = buddy != nullptr && buddy->IsOnline() && buddy->GetTransport() == "KOR";
    }
    if (anyOnline) {
        ToggleWindow("m_filetxr_window", 50, 50);
        return;
    }
    auto* notice = new wxDialog(nullptr, wxID_ANY, "No Korvanth Buddies Online", wxDefaultPosition, wxSize(190, 70),
                                wxCAPTION | wxSTAY_ON_TOP, "NOBUDDIES");
    notice->SetAutoLayout(true); // the button keeps its place and size
    // Because the button has wxID_OK, pressing it ends the modal run.
    new wxButton(notice, wxID_OK, "Ok", wxPoint(54, 8), wxDefaultSize, 0, wxDefaultValidator, "BTN_Ok");
    notice->ShowModal();
    // Whatever ended the modal run, the notice goes.
    notice->Destroy();
}

void Chat3DClient::OnTerminate()
{
    // A second call returns here, so teardown runs once.
    if (m_terminated)
        return;
    m_terminated = true;
    m_initialised = false;
    DebugLog::Instance() << "Chat3DClient::OnTerminate ()" << std::endl;
    // The frame rate of the latest frames (up to the ring's size).
    const int recent = std::min<int>(m_framesRun, static_cast<int>(m_recentFrameTimes.size()));
    if (recent > 1) {
        const std::size_t size = m_recentFrameTimes.size();
        // The ring is indexed by frame number modulo its size. For example, with 1000 frames and a
        // ring of 600, recent is 600, the newest time is at 999 % 600 = 399, the oldest at 400 %
        // 600 = 400, and the rate is 599 intervals over their time span.
        const float newest = m_recentFrameTimes[static_cast<std::size_t>(m_framesRun - 1) % size];
        const float oldest = m_recentFrameTimes[static_cast<std::size_t>(m_framesRun - recent) % size];
        if (newest > oldest)
            DebugLog::Instance() << "Frames presented: " << m_framesRun << ", the last " << recent << " at "
                                 << static_cast<float>(recent - 1) / (newest - oldest) << " per second" << std::endl;
    }
    m_connection.Disconnect();
    m_wireframe = nullptr;
    if (m_sceneRoot) {
        // Textures are released while the renderer and the graph are both still held, and before
        // the root is dropped.
        if (Tnx::Renderer* renderer = GetRenderer())
            renderer->ReleaseTextures(m_sceneRoot.get());
        m_sceneRoot = nullptr;
    }
    // These are views into the graph the root owned, so they are cleared with it.
    m_model = nullptr;
    m_opaqueNodes = nullptr;
    m_alphaNodes = nullptr;
    m_light = nullptr;
    m_windows.CloseAll();
    // The tray icon would keep the toolkit's loop alive after the frame.
    if (m_trayIcon)
        m_trayIcon->RemoveIcon();
    // The base teardown runs after the textures are released, so the renderer it detaches and
    // releases is still there for that step.
    WxApplication3D::OnTerminate();
    m_adLink.StopServer();
}

} // namespace korvanth::client
