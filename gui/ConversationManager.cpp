/*
 * Builds the main window's chrome around the 3D view and keeps the ordered list of conversations.
 * BuildMainWindow runs once: BuildChrome makes the pictures, command buttons, chat entry, presence
 * pictures and status texts, then the list bar and the world conversation are made and the frame
 * is given its rounded shape. Conversations are owned by m_conversations, with the world
 * conversation at index 0. m_current points into that list and changes through SwitchTo, which
 * hides the old console, tells the shell and shows the new one; CreateWorldConversation and
 * CloseAll set it directly. Closing goes through Close, which hands over the current conversation
 * first, then erases and relays out the list bar.
 */
#include "gui/ConversationManager.h"

#include <algorithm>

#include <wx/font.h>
#include <wx/module.h>

#include "chat/Buddy.h"
#include "chat/JabberConnection.h"
#include "chat/JidMatch.h"
#include "client/base/AppVersion.h"
#include "client/services/ResourcePaths.h"
#include "gui/GuiPorts.h"
#include "gui/WindowRegionBuilder.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

// The chrome's command buttons, in creation order. The borders use one
// picture for both looks and start moving the window when pressed.
struct ChromeButton {
    const char* name;
    const char* texture;
    const char* highlight;
    wxPoint position;
    // The GUI command the button posts; all three border rows share 507.
    short command;
    const char* tooltip; // null: none
};

// Row i is made into m_buttons[i], so the order fixes the indices used elsewhere: TopBorder,
// RightBorder and LeftBorder name rows 0 to 2, and GetButton finds a button by its row's name.
const ChromeButton ChromeButtons[] = {
    {"APP_BDR_Top", "BDR_Top.tga", "BDR_Top.tga", {0, 0}, 507, nullptr},
    {"APP_BDR_Right", "BDR_Right.tga", "BDR_Right.tga", {416, 30}, 507, nullptr},
    {"APP_BDR_Left", "BDR_Left.tga", "BDR_Left.tga", {0, 30}, 507, nullptr},
    {"APP_BDR_Help", "BDR_BTN_Help.tga", "BDR_BTN_Help_HL.tga", {346, 0}, 568, "Help"},
    {"APP_BDR_Minimize", "BDR_BTN_Minimize.tga", "BDR_BTN_Minimize_HL.tga", {371, 0}, 569, "Minimize Application"},
    {"ADD_BTN_Close", "BDR_BTN_Close.tga", "BDR_BTN_Close_HL.tga", {398, 0}, 554, "Exit Application"},
    {"ADD_BTN_Emoticon", "BTN_Emoticon.tga", "BTN_Emoticon_HL.tga", {20, 443}, 557, "Emoticons"},
    {"ADD_BTN_BuddyList", "BTN_BuddyList.tga", "BTN_BuddyList_HL.tga", {55, 443}, 558, "Contacts"},
    {"ADD_BTN_Status", "BTN_Status.tga", "BTN_Status_HL.tga", {92, 443}, 565, "Status"},
    {"ADD_BTN_Config", "BTN_Config.tga", "BTN_Config_HL.tga", {129, 443}, 501, "Configuration"},
    {"ADD_BTN_File", "BTN_File.tga", "BTN_File_HL.tga", {167, 443}, 567, "Send File"},
    {"ADD_BTN_About", "BTN_About.tga", "BTN_About_HL.tga", {206, 443}, 556, "About"},
    {"ADD_BTN_ChatClose", "BTN_ChatClose.tga", "BTN_ChatClose_HL.tga", {245, 443}, 503, "Close Current Chat"},
    {"ADD_BTN_Send", "BTN_Send.tga", "BTN_Send_HL.tga", {377, 389}, 500, "Send Message"},
};
// BuildChrome indexes this table with the indices of the 14-slot m_buttons array, so the table
// must have exactly as many rows.
static_assert(std::size(ChromeButtons) == 14);
constexpr std::size_t TopBorder = 0, RightBorder = 1, LeftBorder = 2;

// The pictures between the chrome's parts; only the render separator is kept.
struct ChromePicture {
    const char* name;
    const char* texture;
    wxPoint position;
};

// Kept apart because its y is where the 3D view ends (GetRenderHeight).
const ChromePicture RenderSeparator{"IMG_Sep_Render", "IMG_Sep_Render.tga", {20, 327}};
const ChromePicture OtherPictures[] = {
    {"IMG_Sep_Entry", "IMG_Sep_Entry.tga", {20, 389}},
    {"IMG_Sep_Convo", "IMG_Sep_Convo.tga", {20, 420}},
    {"IMG_Spacer_01", "IMG_Spacer_01.tga", {282, 443}},
    {"IMG_Spacer_02", "IMG_Spacer_02.tga", {316, 443}},
};

// The presence pictures, in creation order, with their states.
struct PresencePicture {
    const char* texture;
    int state;
};
// The states are the connection's presence numbers, the same ones PresenceText reads: 1 online, 2
// away, 3 offline.
const PresencePicture PresencePictures[] = {
    {"IMG_Status_Online.tga", 1},
    {"IMG_Status_Offline.tga", 3},
    {"IMG_Status_Away.tga", 2},
};
const wxPoint PresencePosition(295, 443);

// Any value outside 1 to 3 reads "Unknown", the label the status text is made with.
const char* PresenceText(int state)
{
    switch (state) {
    case 1: return "Online";
    case 2: return "Away";
    case 3: return "Offline";
    default: return "Unknown";
    }
}

// The world conversation's partner.
chat::Buddy& WorldBuddy()
{
    // A function-local static: one world buddy per process, made on first call and shared by every
    // manager, ResetInstance's too; CreateWorldConversation sets its JID each time.
    static chat::Buddy buddy;
    return buddy;
}

// The slot read by Instance, ResetInstance and the module's OnExit; emptying it destroys the
// manager.
std::unique_ptr<ConversationManager>& Holder()
{
    static std::unique_ptr<ConversationManager> instance;
    return instance;
}

// The text is made unsized; callers size it with FitStatusText once it has its label.
wxStaticText* StatusLabel(wxWindow* parent, const std::string& name, const std::string& label, const wxPoint& at,
                          const wxFont& font)
{
    auto* text =
        new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(label), at, wxDefaultSize, 0, wxString::FromUTF8(name));
    text->SetFont(font);
    text->SetForegroundColour(*wxWHITE);
    text->SetBackgroundColour(*wxBLACK);
    return text;
}

} // namespace

Conversation::Conversation(chat::Buddy* buddy, int state) : m_buddy(buddy), m_state(state) {}

// Only the console is deleted here; Close deletes the tab with DeleteTab before it erases the
// conversation.
Conversation::~Conversation()
{
    m_console.Delete();
}

void Conversation::AddLine(int kind, const std::string& text)
{
    ChatConsole* console = m_console.Get();
    // Without a console nothing is written and neither flag changes.
    if (console == nullptr)
        return;
    console->AddText(kind, text);
    // The console writes nothing for a text of white space alone.
    const bool written =
        std::any_of(text.begin(), text.end(), [](char c) { return !platform::paths::IsAsciiSpace(c); });
    // System lines never count, so a conversation holding only system lines, the offline notice
    // among them, closes at the next log-out.
    if (kind != SystemLine && written)
        m_chatLines = true;
    // Any written line, a system line too, re-arms SayUserOffline.
    if (written)
        m_saysUserOffline = false;
}

void Conversation::SayUserOffline(const std::string& text)
{
    if (m_saysUserOffline || m_console.Get() == nullptr)
        return;
    AddLine(SystemLine, text);
    // Set after AddLine, which has just cleared it, so the notice itself is the last line written.
    m_saysUserOffline = true;
}

ConversationManager& ConversationManager::Instance()
{
    std::unique_ptr<ConversationManager>& instance = Holder();
    // Made on first call; after OnExit has reset the slot, a later call makes a new one.
    if (!instance)
        instance = std::make_unique<ConversationManager>();
    return *instance;
}

void ConversationManager::ResetInstance()
{
    // The old manager is destroyed, running CloseAll, before the new one exists.
    Holder().reset();
    Holder() = std::make_unique<ConversationManager>();
}

ConversationManager::ConversationManager() = default;

ConversationManager::~ConversationManager()
{
    CloseAll();
}

bool ConversationManager::BuildMainWindow(wxFrame& hostFrame)
{
    // A weak reference: the build steps that need the frame return early once it is gone.
    m_hostFrame = &hostFrame;
    BuildChrome(hostFrame);
    // Must come before CreateWorldConversation, which returns early without a list bar.
    m_listBar.Hold(new ConversationListBar(&hostFrame));
    CreateWorldConversation();
    // AddTab only adds the world tab; Relayout places it.
    RelayoutListBar();
    ApplyRoundedRegion(&hostFrame, MainWidth, MainHeight);
    return true;
}

void ConversationManager::BuildChrome(wxFrame& hostFrame)
{
    // The flat pictures first: the toolkit stacks a window above the
    // siblings made before it, and the Send button sits on the entry's
    // separator.
    m_renderSeparator.Hold(
        new SkinnedImage(&hostFrame, RenderSeparator.name, RenderSeparator.position, RenderSeparator.texture));
    for (const ChromePicture& picture : OtherPictures) {
        // The frame keeps the ones that have a window; the others go now.
        HeldWindow<SkinnedImage> made(new SkinnedImage(&hostFrame, picture.name, picture.position, picture.texture));
    }

    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const ChromeButton& row = ChromeButtons[i];
        m_buttons[i].Hold(new CommandButton(&hostFrame, row.name, row.texture, row.highlight, row.position.x,
                                            row.position.y, row.command, nullptr, 0));
        CommandButton* button = m_buttons[i].Get();
        // A button whose picture did not load has no native window and gets no tooltip.
        if (row.tooltip != nullptr && button->HasNativeWindow())
            button->SetToolTip(row.tooltip);
    }
    m_chatEntry.Hold(new ChatEntryBox(&hostFrame));

    m_statusImages = std::make_unique<StatusImageSet>(&hostFrame, PresencePosition);
    for (const PresencePicture& picture : PresencePictures)
        m_statusImages->Add(picture.texture, picture.state);

    // One font, 8-point bold Arial, for both status texts.
    const wxFont font(wxFontInfo(8).FaceName("Arial").Bold());
    // The two texts' lines overlap by a few pixels in this face: the user
    // name, made last, lies above the presence text, so that its descenders
    // stay whole (the presence text's letters begin below the overlap).
    m_statusText.Hold(StatusLabel(&hostFrame, "TXT_OnlineStatus", "Unknown", wxPoint(318, 466), font));
    m_userNameText.Hold(
        StatusLabel(&hostFrame, "TXT_UserName", GuiPorts::Connection().GetUsername(), wxPoint(318, 455), font));
    FitStatusText(m_statusText.Get());
    FitStatusText(m_userNameText.Get());
}

void ConversationManager::FitStatusText(wxStaticText* text) const
{
    if (text == nullptr)
        return;
    // The text's own size in its font (the toolkit keeps the size of its
    // default font for a while), cut at the main window's right border so a
    // long name stays on the status display.
    const CommandButton* border = m_buttons[RightBorder].Get();
    // Falls back to the window's full width when the right border has no window.
    const int right = border != nullptr && border->HasNativeWindow() ? border->GetPosition().x : MainWidth;
    const wxSize extent = text->GetTextExtent(text->GetLabel());
    const int x = text->GetPosition().x;
    // Example: a text at x 318 with a 120-pixel extent and the border at x 416 gets min(121, 98) =
    // 98 pixels; a text starting right of the border gets width 0, not a negative one.
    text->SetSize(std::max(0, std::min(extent.x + 1, right - x)), extent.y);
}

void ConversationManager::CreateWorldConversation()
{
    wxFrame* frame = m_hostFrame.get();
    ConversationListBar* bar = m_listBar.Get();
    // Without a frame or bar no world conversation is made and the list stays empty.
    if (frame == nullptr || bar == nullptr)
        return;
    chat::Buddy& world = WorldBuddy();
    world.SetJid(WorldJid);
    auto conversation = std::make_unique<Conversation>(&world, Conversation::World);
    conversation->SetTab(bar->AddTab(WorldJid, WorldCaption));
    conversation->SetConsole(
        new ChatConsole(frame, "default_console", wxPoint(ConsoleX, ConsoleY), wxSize(ConsoleWidth, ConsoleHeight)));
    // Made current without SwitchTo, so the shell is not told, and its console, made visible,
    // stays shown.
    m_current = conversation.get();
    m_conversations.push_back(std::move(conversation));
    if (ChatConsole* console = m_current->GetConsole()) {
        // Written straight to the console, not through AddLine, so no conversation flags change.
        console->AddText(SystemLine, "Korvanth " + client::GetVersionText());
        console->AddText(SystemLine, std::string(36, '_'));
    }
}

Conversation* ConversationManager::OpenConversation(chat::Buddy* buddy)
{
    wxFrame* frame = m_hostFrame.get();
    ConversationListBar* bar = m_listBar.Get();
    if (buddy == nullptr || frame == nullptr || bar == nullptr)
        return nullptr;
    const std::string jid = buddy->GetJid();
    // Every buddy conversation starts without 3D presence; only a native buddy is moved to 1 or 2
    // by comparing its scene file with the scene setting, ignoring case.
    auto conversation = std::make_unique<Conversation>(buddy, Conversation::NoPresence);
    conversation->SetTab(bar->AddTab(jid, buddy->GetNickname()));
    auto* console =
        new ChatConsole(frame, "buddy_" + jid, wxPoint(ConsoleX, ConsoleY), wxSize(ConsoleWidth, ConsoleHeight));
    // Hidden because only the current console is shown and a new conversation is not made current.
    console->Hide();
    console->buddyJid = jid;
    console->nickname = buddy->GetNickname();
    conversation->SetConsole(console);
    if (buddy->IsNative()) {
        const bool sameScene = platform::paths::SameNameIgnoringCase(
            buddy->GetSceneFile(), client::ResourcePaths::Instance().GetSceneSetting());
        conversation->SetState(sameScene ? Conversation::SameScene : Conversation::OtherScene);
    }
    Conversation* opened = conversation.get();
    m_conversations.push_back(std::move(conversation));
    // Places the new tab; the returned conversation is still not current.
    RelayoutListBar();
    return opened;
}

void ConversationManager::CloseConversation(const chat::Buddy* buddy)
{
    if (buddy == nullptr)
        return;
    // From index 1, so the world conversation is never closed here; the match is by pointer, not
    // JID, and only the first match closes.
    for (int i = 1; i < GetConversationCount(); ++i) {
        if (m_conversations[static_cast<std::size_t>(i)]->GetBuddy() == buddy) {
            Close(i);
            return;
        }
    }
}

void ConversationManager::Close(int index)
{
    // `index` must lie in the list; the callers pass 1 to count - 1.
    Conversation* closing = m_conversations[static_cast<std::size_t>(index)].get();
    if (closing == m_current) {
        // The world conversation is the fallback; the loop takes the first buddy conversation
        // other than the one closing. Example: with [world, A, B] and A current, closing A
        // switches to B, and closing a current B switches to A.
        Conversation* replacement = m_conversations.front().get();
        for (int i = 1; i < GetConversationCount(); ++i) {
            Conversation* candidate = m_conversations[static_cast<std::size_t>(i)].get();
            if (candidate != closing && candidate->GetState() != Conversation::World) {
                replacement = candidate;
                break;
            }
        }
        // Switching before the erase hides the closing console and leaves m_current on a
        // conversation that survives.
        SwitchTo(replacement);
    }
    closing->DeleteTab();
    // Destroying the conversation deletes its console; the tab went just before.
    m_conversations.erase(m_conversations.begin() + index);
    // After the erase, so Relayout no longer finds the closed tab.
    RelayoutListBar();
}

void ConversationManager::CloseAllBuddyConversations()
{
    // From the end, so no index shifts; each current conversation hands over in turn, e.g. B to A,
    // then A to the world.
    while (GetConversationCount() > 1)
        Close(GetConversationCount() - 1);
}

void ConversationManager::CloseBuddyConversationsAtLogOut()
{
    const auto stays = [](const Conversation* conversation) {
        return conversation->GetState() != Conversation::World && conversation->HasChatLines();
    };
    // The current one, when it closes, hands over once, to a conversation
    // that stays.
    if (m_current != nullptr && m_current->GetState() != Conversation::World && !stays(m_current)) {
        Conversation* replacement = m_conversations.front().get();
        for (int i = 1; i < GetConversationCount(); ++i) {
            if (stays(m_conversations[static_cast<std::size_t>(i)].get())) {
                replacement = m_conversations[static_cast<std::size_t>(i)].get();
                break;
            }
        }
        SwitchTo(replacement);
    }
    // Backwards, so erasing at i leaves the lower indices valid; the kept ones get the notice,
    // which SayUserOffline writes only once in a row.
    for (int i = GetConversationCount() - 1; i >= 1; --i) {
        Conversation* conversation = m_conversations[static_cast<std::size_t>(i)].get();
        if (stays(conversation))
            conversation->SayUserOffline(UserOfflineLine);
        else
            Close(i);
    }
}

void ConversationManager::CloseAll()
{
    // Cleared first, so m_current never points at a destroyed conversation; the shell is not told.
    m_current = nullptr;
    m_conversations.clear();
}

void ConversationManager::SelectConversation(const char* jid)
{
    if (jid == nullptr)
        return;
    // No break: every match is switched to in turn and the last stays current; index 0 is searched
    // too, so "Buddies" selects the world conversation.
    for (const auto& conversation : m_conversations) {
        const chat::Buddy* buddy = conversation->GetBuddy();
        if (buddy != nullptr && chat::JidMatches(buddy->GetJid(), jid))
            SwitchTo(conversation.get());
    }
}

void ConversationManager::SelectConversation(Conversation* conversation)
{
    // A pointer not in the list is ignored.
    if (IndexOf(conversation) >= 0)
        SwitchTo(conversation);
}

Conversation* ConversationManager::SelectNextConversation(bool forward)
{
    if (m_current == nullptr || m_conversations.empty())
        return nullptr;
    // Wraps at both ends: with 3 conversations, forward from index 2 goes to 0 and back from 0 to
    // 2; a current conversation not in the list leaves i at -1, which selects the last.
    int i = IndexOf(m_current);
    if (i >= 0)
        i += forward ? 1 : -1;
    if (i >= GetConversationCount())
        i = 0;
    else if (i < 0)
        i = GetConversationCount() - 1;
    Conversation* target = m_conversations[static_cast<std::size_t>(i)].get();
    SwitchTo(target);
    return target;
}

void ConversationManager::SwitchTo(Conversation* target)
{
    // No-op for null or the current one, so the shell sees only real changes.
    if (target == nullptr || target == m_current)
        return;
    if (m_current != nullptr) {
        if (ChatConsole* console = m_current->GetConsole())
            console->Hide();
    }
    // The old console is hidden before the shell hears of the switch, and the new one is shown
    // only after m_current is updated.
    GuiPorts::Shell().SwitchConversation(*target);
    m_current = target;
    if (ChatConsole* console = target->GetConsole())
        console->Show();
}

void ConversationManager::FlashConversationTab(const chat::Buddy* buddy)
{
    if (buddy != nullptr)
        FlashConversationTab(buddy->GetJid().c_str());
}

void ConversationManager::FlashConversationTab(const char* jid)
{
    const int index = FindIndex(jid);
    if (index < 0)
        return;
    // A tab without a window does not flash.
    if (ConversationTab* tab = m_conversations[static_cast<std::size_t>(index)]->GetTab())
        tab->StartFlash();
}

int ConversationManager::FindIndex(const char* jid) const
{
    if (jid == nullptr)
        return -1;
    // From 1, so the world conversation is never found; the first match wins.
    for (int i = 1; i < GetConversationCount(); ++i) {
        const chat::Buddy* buddy = m_conversations[static_cast<std::size_t>(i)]->GetBuddy();
        if (buddy != nullptr && chat::JidMatches(buddy->GetJid(), jid))
            return i;
    }
    return -1;
}

Conversation* ConversationManager::FindConversation(const chat::Buddy* buddy) const
{
    // By JID, unlike CloseConversation, which matches the roster object itself.
    return buddy != nullptr ? FindConversation(buddy->GetJid().c_str()) : nullptr;
}

Conversation* ConversationManager::FindConversation(const char* jid) const
{
    // FindIndex's -1 becomes null through GetConversation's range check.
    return GetConversation(FindIndex(jid));
}

ChatConsole* ConversationManager::FindConsole(const char* jid) const
{
    const Conversation* conversation = FindConversation(jid);
    return conversation != nullptr ? conversation->GetConsole() : nullptr;
}

ChatConsole* ConversationManager::FindConsole(const chat::Buddy* buddy) const
{
    return buddy != nullptr ? FindConsole(buddy->GetJid().c_str()) : nullptr;
}

Conversation* ConversationManager::GetConversation(int index) const
{
    return index >= 0 && index < GetConversationCount() ? m_conversations[static_cast<std::size_t>(index)].get()
                                                        : nullptr;
}

int ConversationManager::IndexOf(const Conversation* conversation) const
{
    for (int i = 0; i < GetConversationCount(); ++i) {
        if (m_conversations[static_cast<std::size_t>(i)].get() == conversation)
            return i;
    }
    return -1;
}

ChatConsole* ConversationManager::GetCurrentConsole() const
{
    return m_current != nullptr ? m_current->GetConsole() : nullptr;
}

ChatConsole* ConversationManager::GetWorldConsole() const
{
    const Conversation* world = GetConversation(0);
    // Null when the list is empty, e.g. after CloseAll, or index 0 is not the world conversation.
    return world != nullptr && world->GetState() == Conversation::World ? world->GetConsole() : nullptr;
}

chat::Buddy* ConversationManager::GetCurrentBuddy() const
{
    // Hides the static world buddy from callers.
    return m_current != nullptr && m_current->GetState() != Conversation::World ? m_current->GetBuddy() : nullptr;
}

ConversationTab* ConversationManager::GetCurrentTab() const
{
    return m_current != nullptr && m_current->GetState() != Conversation::World ? m_current->GetTab() : nullptr;
}

int ConversationManager::GetLeftBorderWidth() const
{
    const CommandButton* left = m_buttons[LeftBorder].Get();
    return left != nullptr ? left->GetSize().x : 0;
}

int ConversationManager::GetTopBorderHeight() const
{
    const CommandButton* top = m_buttons[TopBorder].Get();
    return top != nullptr ? top->GetSize().y : 0;
}

int ConversationManager::GetRenderWidth() const
{
    const CommandButton* right = m_buttons[RightBorder].Get();
    // The main width less both side borders' widths; a border that is missing counts as 0.
    return MainWidth - GetLeftBorderWidth() - (right != nullptr ? right->GetSize().x : 0);
}

int ConversationManager::GetRenderHeight() const
{
    const SkinnedImage* separator = m_renderSeparator.Get();
    // The separator's y less the top border's height.
    return (separator != nullptr ? separator->GetPosition().y : 0) - GetTopBorderHeight();
}

void ConversationManager::UpdateStatusDisplay()
{
    chat::JabberConnection& connection = GuiPorts::Connection();
    const int state = connection.presenceState;
    // Picture and text track the state separately, both starting at -1 so the first call writes
    // each of them.
    if (state != m_lastPictureState) {
        if (m_statusImages)
            m_statusImages->ShowState(state);
        m_lastPictureState = state;
    }
    if (state != m_lastPresenceShown) {
        if (wxStaticText* text = m_statusText.Get()) {
            text->SetLabel(PresenceText(state));
            FitStatusText(text);
        }
        m_lastPresenceShown = state;
    }
    // The name is rewritten only when the connection reports changed credentials.
    if (connection.TakeCredentialsChanged()) {
        if (wxStaticText* text = m_userNameText.Get()) {
            text->SetLabel(wxString::FromUTF8(connection.GetUsername()));
            FitStatusText(text);
        }
    }
}

CommandButton* ConversationManager::GetButton(const std::string& name) const
{
    // Searches only the 14 rows that have a button; an unknown name gives null.
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (name == ChromeButtons[i].name)
            return m_buttons[i].Get();
    }
    return nullptr;
}

void ConversationManager::RelayoutListBar()
{
    // Nothing to place before the list bar is built.
    if (ConversationListBar* bar = m_listBar.Get())
        bar->Relayout();
}

// Deletes the process-wide manager at the toolkit's shutdown, while its
// windows may still be deleted.
class ConversationManagerModule : public wxModule {
public:
    bool OnInit() override { return true; }
    // Destroys the manager, running CloseAll, during the toolkit's shutdown.
    void OnExit() override { Holder().reset(); }

private:
    wxDECLARE_DYNAMIC_CLASS(ConversationManagerModule);
};

// The dynamic-class registration lets the toolkit create the module and call OnInit and OnExit.
wxIMPLEMENT_DYNAMIC_CLASS(ConversationManagerModule, wxModule);

} // namespace korvanth::gui
