/*
 * Keeps a vector of conversations plus m_current, the index of the current one or -1; once the
 * main window is built, entry 0 is the world conversation, backed by m_worldBuddy, and later
 * entries point at roster buddies. GUI command codes reaching OnCommand open, switch, cycle and
 * close these entries, set the connection's presence, grow the roster and toggle tool windows
 * through the shell port. Every switch goes through SwitchTo, which calls the switch handler
 * before m_current changes. Console lines are not kept; each goes to the debug log.
 */
#include "client/StandInWindows.h"

#include "chat/BuddyList.h"
#include "chat/JabberConnection.h"
#include "chat/JidMatch.h"
#include "client/base/DebugLog.h"
#include "client/base/StringUtil.h"
#include "client/services/ResourcePaths.h"
#include "gui/GuiPorts.h"
#include "gui/platform/WindowLookup.h"
#include "platform/paths/TextRules.h"

#include <wx/frame.h>
#include <wx/taskbar.h>

namespace korvanth::client {

namespace {

constexpr const char* RefusedLoginText =
    "Login Refused: Check correct username and password and verify you are NOT logged into the Korvanth web site "
    "Existing User section";

} // namespace

StandInWindows::StandInWindows()
{
    // The world conversation's JID, which command 504 compares against to switch back to entry 0,
    // since FindIndex never looks at entry 0.
    m_worldBuddy.SetJid("Buddies");
}

StandInWindows::~StandInWindows() = default;

void StandInWindows::LogLine(const std::string& text)
{
    DebugLog::Instance() << text << std::endl;
}

void StandInWindows::BuildMainWindow(wxFrame*)
{
    // Rebuilding drops every buddy conversation and makes the world conversation current without
    // calling the switch handler.
    m_conversations.clear();
    m_conversations.push_back({&m_worldBuddy, 4});
    m_current = 0;
}

void StandInWindows::RegisterDialogResources()
{
    // The counter grows on every call, but only the first call looks for a live window named
    // "frame", so the flag records the state at the first registration only.
    if (m_resourceRegistrations++ == 0)
        m_frameAtRegistration = gui::FindLiveWindowByName("frame") != nullptr;
}

std::optional<ConversationView> StandInWindows::GetCurrentConversation()
{
    // Also covers -1, before BuildMainWindow and after CloseAll.
    if (m_current < 0 || m_current >= static_cast<int>(m_conversations.size()))
        return std::nullopt;
    const Conversation& current = m_conversations[static_cast<std::size_t>(m_current)];
    // Entry 0 is reported with a null buddy, as ConversationView asks, even though it holds
    // m_worldBuddy.
    return ConversationView{m_current == 0 ? nullptr : current.buddy, current.state};
}

int StandInWindows::FindIndex(const std::string& jid) const
{
    // Starting at 1 keeps the world conversation out of every JID lookup, so a found index is
    // always at least 1.
    for (std::size_t i = 1; i < m_conversations.size(); ++i) {
        if (chat::JidMatches(m_conversations[i].buddy->GetJid(), jid))
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<ConversationView> StandInWindows::FindConversation(const chat::Buddy& buddy)
{
    const int index = FindIndex(buddy.GetJid());
    if (index < 0)
        return std::nullopt;
    const Conversation& found = m_conversations[static_cast<std::size_t>(index)];
    return ConversationView{found.buddy, found.state};
}

void StandInWindows::SetConversationState(const chat::Buddy& buddy, int state)
{
    if (const int index = FindIndex(buddy.GetJid()); index >= 0)
        m_conversations[static_cast<std::size_t>(index)].state = state;
}

void StandInWindows::OpenConversation(chat::Buddy& buddy)
{
    // Example: a native buddy whose scene file differs from the scene setting only in letter case
    // gets 1, a native buddy in another scene gets 2, and a buddy that isn't native keeps 3.
    int state = 3;
    if (buddy.IsNative()) {
        const std::string scene = ResourcePaths::Instance().GetSceneSetting();
        state = platform::paths::SameNameIgnoringCase(scene, buddy.GetSceneFile()) ? 1 : 2;
    }
    // Appended at the end and not made current; a caller that wants it current switches to size -
    // 1.
    m_conversations.push_back({&buddy, state});
}

void StandInWindows::SwitchTo(int index)
{
    // An out-of-range index, such as FindIndex's -1, or the current index returns without calling
    // the handler.
    if (index < 0 || index >= static_cast<int>(m_conversations.size()) || index == m_current)
        return;
    const Conversation& target = m_conversations[static_cast<std::size_t>(index)];
    // The handler runs while m_current still names the old conversation.
    if (m_onSwitch)
        m_onSwitch(index == 0 ? nullptr : target.buddy, target.state);
    m_current = index;
}

void StandInWindows::CloseConversation(chat::Buddy* buddy)
{
    int index = -1;
    // No break: with duplicate pointers the last match is the one closed, so a call for the back
    // entry's buddy always removes the back entry. Entry 0 is never a candidate.
    for (std::size_t i = 1; i < m_conversations.size(); ++i) {
        if (m_conversations[i].buddy == buddy)
            index = static_cast<int>(i);
    }
    if (index < 0)
        return;
    if (index == m_current) {
        // The replacement is the first other buddy conversation whose state isn't 4, else the
        // world conversation; switching before the erase lets the handler see a live entry.
        int replacement = 0;
        for (std::size_t i = 1; i < m_conversations.size(); ++i) {
            if (static_cast<int>(i) != index && m_conversations[i].state != 4) {
                replacement = static_cast<int>(i);
                break;
            }
        }
        SwitchTo(replacement);
    }
    // Example: with [world, A, B] and B current, closing A erases index 1 and m_current drops from
    // 2 to 1, still B; closing B instead switches to A first and m_current stays 1.
    m_conversations.erase(m_conversations.begin() + index);
    if (m_current > index)
        --m_current;
}

void StandInWindows::CloseAllBuddyConversations()
{
    // Each pass removes exactly the back entry, so the loop ends with only the world conversation
    // left.
    while (m_conversations.size() > 1)
        CloseConversation(m_conversations.back().buddy);
}

void StandInWindows::CloseBuddyConversationsAtLogOut()
{
    // The stand-in consoles keep no lines (they go to the debug output).
    CloseAllBuddyConversations();
}

void StandInWindows::CloseAll()
{
    // After this no entry exists and switching commands do nothing until BuildMainWindow runs
    // again.
    m_conversations.clear();
    m_current = -1;
}

void StandInWindows::UpdateStatusDisplay(float)
{
    ++m_statusDisplays;
}

void StandInWindows::OnCommand(short code, const char* payload, int length)
{
    // The payload split at commas; codes that need a buddy take its JID from the first field and
    // return when it is missing.
    const std::vector<std::string> fields = SplitString(payload, ',');
    gui::ClientShellPort& shell = gui::GuiPorts::Shell();
    switch (code) {
    case 101: gui::GuiPorts::Connection().presenceState = 1; return;
    case 102:
        gui::GuiPorts::Connection().presenceState = 3;
        chat::ChatPorts::Console().AddWorldLine(RefusedLoginText);
        return;
    case 502: {
        if (fields.empty())
            return;
        // Only a roster buddy that is online gets a conversation opened or switched to.
        chat::Buddy* buddy = chat::BuddyList::Instance().Find(fields[0]);
        if (buddy == nullptr || !buddy->IsOnline())
            return;
        int index = FindIndex(fields[0]);
        if (index < 0) {
            OpenConversation(*buddy);
            index = static_cast<int>(m_conversations.size()) - 1;
        }
        SwitchTo(index);
        return;
    }
    case 503:
        if (!fields.empty()) {
            // With a JID only a listed conversation closes; without one the current conversation
            // closes unless it is the world conversation.
            if (const int index = FindIndex(fields[0]); index >= 0)
                CloseConversation(m_conversations[static_cast<std::size_t>(index)].buddy);
        } else if (m_current > 0) {
            CloseConversation(m_conversations[static_cast<std::size_t>(m_current)].buddy);
        }
        return;
    case 504:
        if (fields.empty())
            return;
        // The world JID is checked first because FindIndex never returns 0; an unknown JID gives
        // -1, which SwitchTo ignores.
        if (fields[0] == m_worldBuddy.GetJid())
            SwitchTo(0);
        else
            SwitchTo(FindIndex(fields[0]));
        return;
    case 505:
    case 506: {
        if (m_current < 0 || m_conversations.empty())
            return;
        const int count = static_cast<int>(m_conversations.size());
        // Cycles with wrap-around: with 3 conversations, 505 from index 2 gives (3 + 3) % 3 = 0
        // and 506 from index 0 gives (-1 + 3) % 3 = 2; with only the world conversation the result
        // is the current index, so nothing happens.
        SwitchTo(((code == 505 ? m_current + 1 : m_current - 1) + count) % count);
        return;
    }
    case 560:
        // A roster item: the buddy joins the roster.
        if (fields.size() >= 2) {
            // Needs both fields; the buddy window is refreshed afterwards so the new roster entry
            // shows.
            chat::BuddyList::Instance().AddBuddy(fields[0], fields[1]);
            chat::ChatPorts::Scene().RefreshBuddyWindow();
        }
        return;
    case 501: shell.ToggleConfigWindow(); return;
    case 555: shell.ToggleFirstTimeUserDialog(); return;
    case 556: shell.ToggleAboutWindow(); return;
    case 557: shell.ToggleEmoticonWindow(); return;
    case 558: shell.ToggleBuddyWindow(); return;
    case 559:
        if (fields.size() >= 2)
            shell.ToggleNewVersionDialog(fields[0], fields[1]);
        return;
    case 565: shell.ToggleStatusWindow(); return;
    case 567: shell.ToggleFileTransferWindow(); return;
    default:
        // Unknown codes are only logged with the payload length.
        DebugLog::Instance() << "Unknown message received" << std::endl << " Data " << length << " bytes" << std::endl;
        return;
    }
}

wxWindow* StandInWindows::CreateToolWindow(const std::string& name, wxWindow* parent, int x, int y)
{
    // A plain 200 x 150 frame whose title and window name are both the given name, so this never
    // returns null.
    return new wxFrame(parent, wxID_ANY, wxString::FromUTF8(name), wxPoint(x, y), wxSize(200, 150),
                       wxDEFAULT_FRAME_STYLE, wxString::FromUTF8(name));
}

wxWindow* StandInWindows::CreateNewVersionDialog(wxWindow* parent, const std::string& message, const std::string&)
{
    // The message becomes the title; the window name is fixed.
    return new wxFrame(parent, wxID_ANY, wxString::FromUTF8(message), wxDefaultPosition, wxSize(200, 150),
                       wxDEFAULT_FRAME_STYLE, "NewVersionUpdate");
}

void StandInWindows::RefreshBuddies(wxWindow*)
{
    ++m_buddyRefreshes;
}

std::unique_ptr<wxTaskBarIcon> StandInWindows::CreateTrayIcon(const wxIcon&, const std::string&)
{
    // No tray icon, so the client holds a null pointer.
    return nullptr;
}

bool StandInWindows::HasConsole(const std::string& jid)
{
    return FindIndex(jid) >= 0;
}

void StandInWindows::AddIncomingLine(const std::string& jid, const std::string& text)
{
    LogLine("conversation " + jid + ": " + text);
}

void StandInWindows::FlashConversationTab(const std::string& buddyJid)
{
    LogLine("conversation " + buddyJid + " flashes");
}

std::string StandInWindows::GetCurrentBuddyJid()
{
    // Empty for the world conversation and when no conversation is current.
    if (m_current <= 0 || m_current >= static_cast<int>(m_conversations.size()))
        return "";
    return m_conversations[static_cast<std::size_t>(m_current)].buddy->GetJid();
}

bool StandInWindows::IsCurrentConsole(const std::string& jid)
{
    const int index = FindIndex(jid);
    // index > 0 rules out the not-found -1, since FindIndex never yields 0.
    return index > 0 && index == m_current;
}

void StandInWindows::AddWorldLine(const std::string& text)
{
    LogLine("world console: " + text);
}

void StandInWindows::AddCurrentLine(const std::string& text)
{
    LogLine("current console: " + text);
}

std::vector<std::string> StandInWindows::GetBuddyConversationJids()
{
    std::vector<std::string> jids;
    // In list order, without the world conversation.
    for (std::size_t i = 1; i < m_conversations.size(); ++i)
        jids.push_back(m_conversations[i].buddy->GetJid());
    return jids;
}

} // namespace korvanth::client
