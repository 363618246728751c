/*
 * Routes numeric GUI commands from the chat module to their actions. OnCommand switches on the
 * code, turns the payload into a string, and calls the conversation manager, the client shell
 * port, the Jabber connection and the roster. Helpers parse comma-separated payloads for file
 * offers, version notices and roster items. Other helpers carry out multi-step actions such as
 * opening a chat or deleting a buddy, where the order of steps matters. The dispatcher is a
 * function-local singleton with no state of its own, and chat settings supply the help address and
 * site name with built-in fallbacks.
 */
#include "gui/GuiCommandDispatcher.h"

#include <optional>
#include <ostream>
#include <vector>

#include <wx/frame.h>

#include "chat/BuddyList.h"
#include "chat/BuddyPresence.h"
#include "chat/ChatPorts.h"
#include "chat/JabberConnection.h"
#include "client/base/DebugLog.h"
#include "client/base/Settings.h"
#include "client/base/StringUtil.h"
#include "gui/AddBuddyDialog.h"
#include "gui/ConversationManager.h"
#include "gui/GuiPorts.h"
#include "gui/platform/UrlOpener.h"
#include "gui/platform/WindowMove.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

// A setting of section "Chat", or `fallback` when it is not set.
std::string ChatSetting(const char* key, const char* fallback)
{
    const std::string value = client::Settings::Instance().ReadString(client::SETTINGS_CHAT, key);
    // An empty value and the literal "nothing" both give the fallback.
    return value.empty() || value == "nothing" ? std::string(fallback) : value;
}

// A system line in the world console, when there is one.
void WorldLine(const std::string& text)
{
    if (ChatConsole* console = ConversationManager::Instance().GetWorldConsole())
        console->AddText(SystemLine, text);
}

// Rejoins fields[first, end) with commas. With fields a, b, c, d, first 1 and end 3 the result is
// "b,c"; an empty range gives "".
std::string Joined(const std::vector<std::string>& fields, std::size_t first, std::size_t end)
{
    std::string text;
    for (std::size_t i = first; i < end; ++i)
        text += (i > first ? "," : "") + fields[i];
    return text;
}

struct FileOffer {
    std::string file, message, sender;
};

// "file,message,sender": the file is the first field, the sender the last,
// the message whatever lies between (its commas kept).
std::optional<FileOffer> ReadFileOffer(const char* payload)
{
    const std::vector<std::string> fields = client::SplitString(payload, ',');
    // Fewer than three fields rejects the offer. If the split gives f, a, b and s, the message is
    // "a,b".
    if (fields.size() < 3)
        return std::nullopt;
    return FileOffer{fields.front(), Joined(fields, 1, fields.size() - 1), fields.back()};
}

struct VersionNotice {
    std::string message, address;
};

// "message,address": the address is the last field, the message the rest.
std::optional<VersionNotice> ReadVersionNotice(const char* payload)
{
    const std::vector<std::string> fields = client::SplitString(payload, ',');
    // If the split gives m, n and addr, the message is "m,n" and the address is "addr"; a single
    // field is rejected.
    if (fields.size() < 2)
        return std::nullopt;
    return VersionNotice{Joined(fields, 0, fields.size() - 1), fields.back()};
}

struct RosterItem {
    std::string jid, name;
};

// "jid,name": split at the first comma only, so that a name may hold commas.
std::optional<RosterItem> ReadRosterItem(const std::string& payload)
{
    const std::size_t comma = payload.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    RosterItem item{platform::paths::Trimmed(std::string_view(payload).substr(0, comma)),
                    platform::paths::Trimmed(std::string_view(payload).substr(comma + 1))};
    // Both halves go through Trimmed, and an empty result on either side rejects the item.
    if (item.jid.empty() || item.name.empty())
        return std::nullopt;
    return item;
}

void OpenChat(const std::string& jid)
{
    chat::Buddy* buddy = chat::BuddyList::Instance().Find(jid);
    // Only an online buddy on the roster gets a chat; unknown or offline JIDs are ignored.
    if (buddy == nullptr || !buddy->IsOnline())
        return;
    ConversationManager& manager = ConversationManager::Instance();
    // An existing console is only selected, so a second conversation is never opened for the same
    // JID.
    if (manager.FindConsole(jid.c_str()) != nullptr) {
        manager.SelectConversation(jid.c_str());
        return;
    }
    if (manager.OpenConversation(buddy) == nullptr)
        return;
    // Selection uses the JID stored on the buddy rather than the argument.
    const std::string stored = buddy->GetJid();
    manager.SelectConversation(stored.c_str());
}

void CloseCurrentChat()
{
    ConversationManager& manager = ConversationManager::Instance();
    if (const chat::Buddy* current = manager.GetCurrentBuddy())
        manager.CloseConversation(current);
}

// The buddy went offline. A conversation in which the buddy or the user
// wrote stays, so that nothing in it goes unread, and says that the buddy
// went offline; the user closes it. One without such a line closes.
void BuddyWentOffline(const std::string& jid)
{
    ConversationManager& manager = ConversationManager::Instance();
    Conversation* conversation = manager.FindConversation(jid.c_str());
    if (conversation == nullptr)
        return;
    const chat::Buddy* buddy = conversation->GetBuddy();
    // The buddy pointer comes from the conversation, so it serves for closing or naming without
    // another roster lookup.
    if (!conversation->HasChatLines()) {
        manager.CloseConversation(buddy);
        return;
    }
    conversation->AddLine(SystemLine, chat::BuddyPresence::OfflineConversationLine(buddy->GetNickname()));
}

void PlayEmotion(const std::string& name)
{
    // The own emotion plays even with no current conversation; it is sent to a buddy only when one
    // is current.
    GuiPorts::Shell().PlayOwnEmotion(name);
    if (const chat::Buddy* buddy = ConversationManager::Instance().GetCurrentBuddy()) {
        const std::string jid = buddy->GetJid();
        GuiPorts::Connection().SendEmoticon(jid.c_str(), name);
    }
}

void AddRosterItem(const std::string& payload)
{
    const std::optional<RosterItem> item = ReadRosterItem(payload);
    if (!item)
        return;
    chat::BuddyList::Instance().AddBuddy(item->jid, item->name);
    // The buddy window is refreshed after the roster changes, so the new entry shows.
    chat::ChatPorts::Scene().RefreshBuddyWindow();
}

void AddBuddy()
{
    std::string jid;
    std::string nickname;
    {
        // The dialog lives in its own block, so its values are copied out and it is destroyed
        // before anything is sent.
        AddBuddyDialog dialog;
        if (!dialog.IsBuilt()) {
            client::DebugLog::Instance() << "Add buddy: the dialog could not be built" << std::endl;
            return;
        }
        // Any result but AcceptId, such as a cancel, sends nothing.
        if (dialog.ShowModal() != AddBuddyDialog::AcceptId)
            return;
        jid = dialog.GetJid();
        nickname = dialog.GetNickname();
    }
    chat::JabberConnection& connection = GuiPorts::Connection();
    connection.SendRosterAdd(jid, nickname);
    // The roster entry is sent first, then the subscription request for the same JID.
    connection.SendSubscribe(jid);
}

// The conversation goes before the roster entry it points to; the buddy's
// file offers go with it.
void DeleteBuddy(const std::string& jid)
{
    chat::BuddyList& roster = chat::BuddyList::Instance();
    chat::Buddy* buddy = roster.Find(jid);
    if (buddy == nullptr)
        return;
    GuiPorts::FileOffer().WithdrawOffersFrom(buddy->GetJid());
    ConversationManager& manager = ConversationManager::Instance();
    if (manager.FindConversation(buddy) != nullptr)
        manager.CloseConversation(buddy);
    GuiPorts::Connection().SendRosterRemove(jid);
    // Status 3 is set and reported to the scene while the buddy object still exists. After Remove
    // the pointer is not used again.
    buddy->SetStatus(3);
    chat::ChatPorts::Scene().NotifyBuddyStatusChanged(*buddy);
    roster.Remove(jid);
    chat::ChatPorts::Scene().RefreshBuddyWindow();
}

void OfferFile(const char* payload)
{
    const std::optional<FileOffer> offer = ReadFileOffer(payload);
    if (!offer)
        return;
    GuiPorts::FileOffer().ShowFileOffer(offer->file, offer->message, offer->sender,
                                        [file = offer->file](const std::string& localPath) {
                                            // The lambda copies the file name, so it does not
                                            // depend on the offer struct; it runs with whatever
                                            // local path the offer port passes.
                                            GuiPorts::Connection().StartBackgroundDownload(file, localPath);
                                        });
}

} // namespace

GuiCommandDispatcher& GuiCommandDispatcher::Instance()
{
    // Built on first use and shared for the life of the process.
    static GuiCommandDispatcher dispatcher;
    return dispatcher;
}

std::string GuiCommandDispatcher::HelpUrl()
{
    return ChatSetting("help_url", DefaultHelpUrl);
}

std::string GuiCommandDispatcher::SiteName()
{
    return ChatSetting("site_name", DefaultSiteName);
}

std::string GuiCommandDispatcher::LoginRefusedText()
{
    // With site_name unset, this reads "...NOT logged into the " followed by DefaultSiteName and "
    // Existing User section".
    return "Login Refused: Check correct username and password and verify you are NOT logged into the " + SiteName() +
           " Existing User section";
}

void GuiCommandDispatcher::OnCommand(short code, const char* payload, int length)
{
    // The payload is read up to its terminator, whatever length was given.
    const bool hasPayload = payload != nullptr && payload[0] != '\0';
    // An empty payload counts as none, so for example 503 then closes the current chat instead of
    // reporting a buddy offline.
    const std::string text = hasPayload ? std::string(payload) : std::string();
    ClientShellPort& shell = GuiPorts::Shell();
    ConversationManager& manager = ConversationManager::Instance();

    switch (code) {
    // 101 and 102 only set the connection's presenceState, to 1 and 3; 102 also writes the refusal
    // into the world console.
    case 101: GuiPorts::Connection().presenceState = 1; break;
    case 102:
        GuiPorts::Connection().presenceState = 3;
        WorldLine(LoginRefusedText());
        break;
    case 103:
        WorldLine("Login Refused on AIM Gateway: Please check correct username and password and re-register your "
                  "gateway if needed");
        break;
    case 104:
        WorldLine("Login Refused on ICQ Gateway: Please check correct username and password and re-register your "
                  "gateway if needed");
        break;
    case 500:
        // With no chat entry box nothing is sent.
        if (ChatEntryBox* entry = manager.GetChatEntry())
            entry->SendLine();
        break;
    case 501: shell.ToggleConfigWindow(); break;
    case 502:
        if (hasPayload)
            OpenChat(text);
        break;
    case 503:
        if (hasPayload)
            BuddyWentOffline(text);
        else
            CloseCurrentChat();
        break;
    case 504:
        if (hasPayload)
            manager.SelectConversation(text.c_str());
        break;
    case 505: manager.SelectNextConversation(true); break;
    case 506: manager.SelectNextConversation(false); break;
    case 507: BeginWindowMove(shell.GetHostFrame()); break;
    case 508:
        if (hasPayload)
            PlayEmotion(text);
        break;
    case 554: shell.OnKeyDown(ShellKeyEscape); break;
    case 555: shell.ToggleFirstTimeUserDialog(); break;
    case 556: shell.ToggleAboutWindow(); break;
    case 557: shell.ToggleEmoticonWindow(); break;
    case 558: shell.ToggleBuddyWindow(); break;
    case 559:
        // A payload that fails to parse leaves the new-version dialog untouched.
        if (const std::optional<VersionNotice> notice = ReadVersionNotice(text.c_str()))
            shell.ToggleNewVersionDialog(notice->message, notice->address);
        break;
    // AddRosterItem rejects text without a comma, so an empty payload does nothing.
    case 560: AddRosterItem(text); break;
    case 561: AddBuddy(); break;
    case 562:
        if (hasPayload)
            DeleteBuddy(text);
        break;
    case 565: shell.ToggleStatusWindow(); break;
    case 567: shell.ToggleFileTransferWindow(); break;
    case 568: OpenWebPage(HelpUrl()); break;
    case 569: shell.OnSpecialKeyDown(ShellKeyF4); break;
    // An offer with fewer than three fields is dropped without a message.
    case 700: OfferFile(text.c_str()); break;
    default:
        // Unknown codes are only logged together with the given length; the payload text itself is
        // not logged.
        client::DebugLog::Instance() << "Unknown message received"
                                     << "\n"
                                     << " Data " << length << " bytes" << std::flush;
        break;
    }
}

} // namespace korvanth::gui
