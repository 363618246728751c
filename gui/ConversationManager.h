#pragma once
// Everything on the main window around the 3D view: the skinned borders and
// command buttons (the chrome), the presence picture and the two status
// texts, the chat entry, the conversation list bar, and the ordered list of
// conversations with their consoles.
//
// Conversation 0 is the world conversation, "Buddy World": its console
// collects the system lines, and while it is current the 3D view shows every
// online buddy. Exactly one conversation is current; only its console is
// shown, and the client shell follows every change of the current
// conversation (GuiPorts::Shell().SwitchConversation).
//
// Conversations are found by JID with the chat module's one rule
// (chat::JidMatches): a conversation matches a text that is its buddy's JID,
// or that JID followed by "/" and a resource, ASCII letters compared without
// regard to case. Lookups skip the world conversation, except selection,
// which also finds it under "Buddies".
//
// Contract with the roster: a conversation keeps its buddy's roster object
// (chat::Buddy*), and BuddyList::Remove and RemoveAll delete those objects.
// Whoever removes a buddy closes its conversation first (CloseConversation),
// and whoever empties the roster at log-out closes every buddy conversation
// first (CloseAllBuddyConversations). A log-out that keeps the roster (and so
// its objects) keeps the conversations that hold lines
// (CloseBuddyConversationsAtLogOut).
//
// Windows: every window is a child of the host frame, and the toolkit
// deletes them with it. The manager deletes a conversation's console and tab
// when it closes the conversation; it watches every window it keeps and only
// forgets the ones that are already gone, so the host frame may go before
// CloseAll or the manager itself. The normal order at shutdown is CloseAll,
// then the host frame.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/stattext.h>

#include "gui/ChatConsole.h"
#include "gui/ChatEntryBox.h"
#include "gui/CommandButton.h"
#include "gui/ConversationListBar.h"
#include "gui/HeldWindow.h"
#include "gui/SkinnedImage.h"
#include "gui/StatusImageSet.h"

namespace korvanth::chat {
class Buddy;
}

namespace korvanth::gui {

// One chat partner's tab and console.
class Conversation {
public:
    // States: the partner's avatar walks in the user's scene, the partner is
    // in another scene, no 3D presence (a gateway buddy; the first state of
    // every buddy conversation), the world conversation.
    enum State : int { SameScene = 1, OtherScene = 2, NoPresence = 3, World = 4 };

    Conversation(chat::Buddy* buddy, int state);
    // Deletes the console.
    virtual ~Conversation();
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    chat::Buddy* GetBuddy() const { return m_buddy; }
    int GetState() const { return m_state; }
    // The client shell moves a buddy conversation between 1 and 2.
    void SetState(int state) { m_state = state; }
    // Null when the window is gone (or was never made).
    ChatConsole* GetConsole() const { return m_console.Get(); }
    ConversationTab* GetTab() const { return m_tab.Get(); }

    void SetConsole(ChatConsole* console) { m_console.Hold(console); }
    void SetTab(ConversationTab* tab) { m_tab.Hold(tab); }
    void DeleteTab() { m_tab.Delete(); }

    // Writes a line on the console (ChatConsole::AddText). Lines of the
    // buddy and of the user go through here, so that the conversation knows
    // whether it holds any.
    void AddLine(int kind, const std::string& text);
    // Whether a line the buddy or the user wrote (not a system line) was
    // written on the console.
    bool HasChatLines() const { return m_chatLines; }
    // Writes the system line `text` saying that the user went offline,
    // unless it is already the last line written through AddLine (a user
    // who logs out twice is told once).
    void SayUserOffline(const std::string& text);

private:
    chat::Buddy* m_buddy;
    HeldWindow<ConversationTab> m_tab;
    HeldWindow<ChatConsole> m_console;
    int m_state;
    bool m_chatLines = false;
    bool m_saysUserOffline = false;
};

class ConversationManager {
public:
    // The main window's size; the places of its parts.
    static constexpr int MainWidth = 437, MainHeight = 494;
    static constexpr int ConsoleX = 20, ConsoleY = 337, ConsoleWidth = 396, ConsoleHeight = 52;
    static constexpr const char* WorldJid = "Buddies";
    static constexpr const char* WorldCaption = "Buddy World";
    // Said in a conversation kept at log-out.
    static constexpr const char* UserOfflineLine = "You are now offline";

    // The process-wide manager, made on first use; the toolkit's shutdown
    // deletes it.
    static ConversationManager& Instance();
    // Replaces the process-wide manager by a new, empty one (the old one is
    // deleted as at shutdown). For tests, which need a clean manager per case.
    static void ResetInstance();

    ConversationManager();
    ~ConversationManager();
    ConversationManager(const ConversationManager&) = delete;
    ConversationManager& operator=(const ConversationManager&) = delete;

    // Builds the chrome, the chat entry, the presence pictures, the status
    // texts, the list bar and the world conversation on the host frame, and
    // cuts the frame to its rounded shape (the frame must have been created
    // with wxFRAME_SHAPED). Once, during start-up, before any other
    // operation. Missing pictures leave their controls without a window.
    bool BuildMainWindow(wxFrame& hostFrame);
    // Part of BuildMainWindow.
    void CreateWorldConversation();

    // A new buddy conversation at the end of the list (not current). Null
    // for a null buddy or before the main window is built.
    Conversation* OpenConversation(chat::Buddy* buddy);
    // Closes the buddy conversation of this very roster object (a current
    // one hands over to the first other buddy conversation, else the world).
    void CloseConversation(const chat::Buddy* buddy);
    void CloseAllBuddyConversations();
    // At a log-out that keeps the roster: a buddy conversation in which the
    // buddy or the user wrote stays open, so that nothing in it is lost, and
    // says that the user is offline (UserOfflineLine); it goes on when the
    // user logs in again, and the user closes it. Every other buddy
    // conversation closes. A current conversation that closes hands over to
    // the first one that stays, else the world conversation.
    void CloseBuddyConversationsAtLogOut();
    // Deletes every conversation, the world one too; nothing is current after.
    void CloseAll();

    // Switches to every conversation matching `jid` in turn, the world
    // conversation included.
    void SelectConversation(const char* jid);
    void SelectConversation(Conversation* conversation);
    // The next (or previous) conversation, cycling through the world
    // conversation; null when nothing is current or the list is empty.
    Conversation* SelectNextConversation(bool forward);

    // Flashes the tab of the buddy conversation matching the buddy's JID.
    void FlashConversationTab(const chat::Buddy* buddy);
    void FlashConversationTab(const char* jid);

    // Buddy conversations by JID (the world conversation is never found).
    Conversation* FindConversation(const chat::Buddy* buddy) const;
    Conversation* FindConversation(const char* jid) const;
    ChatConsole* FindConsole(const char* jid) const;
    ChatConsole* FindConsole(const chat::Buddy* buddy) const;

    Conversation* GetConversation(int index) const;
    int GetConversationCount() const { return static_cast<int>(m_conversations.size()); }

    Conversation* GetCurrentConversation() const { return m_current; }
    ChatConsole* GetCurrentConsole() const;
    ChatConsole* GetWorldConsole() const;
    ChatEntryBox* GetChatEntry() const { return m_chatEntry.Get(); }
    // Null while the world conversation (or nothing) is current.
    chat::Buddy* GetCurrentBuddy() const;
    ConversationTab* GetCurrentTab() const;

    // The 3D view in pixels, read from the chrome at every call: the main
    // window's width less the side borders, the render separator's y less
    // the top border's height. A control without a window reads 0 x 0 at the
    // position it was asked for.
    int GetRenderWidth() const;
    int GetRenderHeight() const;
    int GetLeftBorderWidth() const;
    int GetTopBorderHeight() const;
    // The renderer's viewport: the whole render panel.
    float GetViewportLeft() const { return 0.0f; }
    float GetViewportRight() const { return 1.0f; }
    float GetViewportTop() const { return 0.0f; }
    float GetViewportBottom() const { return 1.0f; }

    // Every frame: the presence picture and the status text follow the
    // connection's presence (each written only when it changed), the user
    // name follows changed credentials.
    void UpdateStatusDisplay();

    // The chrome, for the 3D client and the tests; null when missing.
    CommandButton* GetButton(const std::string& name) const;
    wxStaticText* GetUserNameText() const { return m_userNameText.Get(); }
    wxStaticText* GetStatusText() const { return m_statusText.Get(); }
    ConversationListBar* GetListBar() const { return m_listBar.Get(); }
    SkinnedImage* GetRenderSeparator() const { return m_renderSeparator.Get(); }
    StatusImageSet* GetStatusImageSet() const { return m_statusImages.get(); }

private:
    int IndexOf(const Conversation* conversation) const;
    // The first buddy conversation matching `jid`, from index 1.
    int FindIndex(const char* jid) const;
    void SwitchTo(Conversation* target);
    void Close(int index);
    void BuildChrome(wxFrame& hostFrame);
    // Sizes a status text to its text, ending before the right border.
    void FitStatusText(wxStaticText* text) const;
    void RelayoutListBar();

    std::vector<std::unique_ptr<Conversation>> m_conversations;
    Conversation* m_current = nullptr;
    std::unique_ptr<StatusImageSet> m_statusImages;
    HeldWindow<ChatEntryBox> m_chatEntry;
    HeldWindow<wxStaticText> m_userNameText;
    HeldWindow<wxStaticText> m_statusText;
    std::array<HeldWindow<CommandButton>, 14> m_buttons;
    HeldWindow<ConversationListBar> m_listBar;
    HeldWindow<SkinnedImage> m_renderSeparator;
    wxWeakRef<wxFrame> m_hostFrame; // the parent of every window
    int m_lastPresenceShown = -1;
    int m_lastPictureState = -1;
};

} // namespace korvanth::gui
