#include "tools/korvanth-chat/StanzaAdapters.h"

#include "chat/BuddyList.h"
#include "chat/JidMatch.h"
#include "client/base/StringUtil.h"
#include "platform/paths/Paths.h"

namespace korvanth::chat_tool {

// Returns the first stored entry that matches. The pointer aims into m_open and holds only until
// m_open changes.
const std::string* PrintingConversations::Match(const std::string& jid) const
{
    for (const std::string& stored : m_open) {
        if (chat::JidMatches(stored, jid))
            return &stored;
    }
    return nullptr;
}

bool PrintingConversations::HasConsole(const std::string& jid)
{
    return Match(jid) != nullptr;
}

void PrintingConversations::AddIncomingLine(const std::string& jid, const std::string& text)
{
    const std::string* stored = Match(jid);
    // Prints the stored form of an open conversation, or the JID as given when none is open.
    PrintLine("incoming", OneLine(stored != nullptr ? *stored : jid) + ": " + OneLine(text));
}

void PrintingConversations::FlashConversationTab(const std::string& buddyJid)
{
    PrintLine("conversation", "flash " + OneLine(buddyJid));
}

bool PrintingConversations::IsCurrentConsole(const std::string& jid)
{
    const std::string* stored = Match(jid);
    return stored != nullptr && *stored == m_current;
}

void PrintingConversations::Open(const std::string& buddyJid)
{
    // A JID that matches an entry already open is not added a second time.
    if (Match(buddyJid) == nullptr)
        m_open.push_back(buddyJid);
    m_current = buddyJid;
    PrintLine("conversation", "open " + OneLine(buddyJid));
}

void PrintingConversations::Close(const std::string& jid)
{
    const std::string* stored = Match(jid);
    if (stored == nullptr)
        return;
    // Copied before erasing, because stored points into m_open, which the erase changes.
    const std::string closed = *stored;
    std::erase(m_open, closed);
    if (m_current == closed)
        m_current.clear();
    PrintLine("conversation", "close " + OneLine(closed));
}

void DispatchingGui::OnCommand(short code, const char* payload, int length)
{
    PrintingGui::OnCommand(code, payload, length);
    const std::vector<std::string> fields = client::SplitString(payload, ',');
    // Example: code 560 with payload "ann@host,Ann" adds the roster entry "ann@host" named "Ann".
    // Extra fields are ignored.
    if (code == 560 && fields.size() >= 2) {
        chat::BuddyList::Instance().AddBuddy(fields[0], fields[1]);
    } else if (code == 502 && !fields.empty()) {
        const chat::Buddy* buddy = chat::BuddyList::Instance().Find(fields[0]);
        // The conversation is opened under the roster's JID, so later matches compare against that
        // form. An offline buddy, or one whose conversation is already open, gets none.
        if (buddy != nullptr && buddy->IsOnline() && !m_conversations.HasConsole(fields[0]))
            m_conversations.Open(buddy->GetJid());
    } else if (code == 503 && !fields.empty()) {
        m_conversations.Close(fields[0]);
    }
}

void PrintingFrame::Restore() { PrintLine("frame", "Restore"); }

void PrintingAds::RequestAdTexture(const std::string& file, const std::string& objectId, const std::string& campaign)
{
    PrintLine("ads", "RequestAdTexture " + OneLine(file) + " " + OneLine(objectId) + " " + OneLine(campaign));
}
void PrintingAds::SetZip(const std::string& value) { PrintLine("ads", "SetZip " + OneLine(value)); }
void PrintingAds::SetCountry(const std::string& value) { PrintLine("ads", "SetCountry " + OneLine(value)); }
void PrintingAds::SetAgeGroup(const std::string& value) { PrintLine("ads", "SetAgeGroup " + OneLine(value)); }
void PrintingAds::SetGender(const std::string& value) { PrintLine("ads", "SetGender " + OneLine(value)); }
void PrintingAds::SetState(const std::string& value) { PrintLine("ads", "SetState " + OneLine(value)); }

std::string FolderContent::GetAvatarsFolder()
{
    // Example: folder "demo" gives ToInternal("demo") followed by "\avatars". An empty folder
    // gives "".
    return folder.empty() ? "" : platform::paths::ToInternal(folder) + "\\avatars";
}

std::string FolderContent::GetScenesFolder()
{
    return folder.empty() ? "" : platform::paths::ToInternal(folder) + "\\scenes";
}

} // namespace korvanth::chat_tool
