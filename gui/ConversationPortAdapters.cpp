/*
 * Implements the chat module's conversation and console ports by passing each call to the
 * process-wide ConversationManager. The std::string JIDs are turned into C strings for its
 * lookups. Each call looks its target up afresh and keeps nothing between calls. When a lookup
 * finds no console, conversation or buddy, most methods do nothing or return false or an empty
 * value.
 */
#include "gui/ConversationPortAdapters.h"

#include "chat/Buddy.h"
#include "gui/ConversationManager.h"

namespace korvanth::gui {

bool ConversationPortAdapter::HasConsole(const std::string& jid)
{
    return ConversationManager::Instance().FindConsole(jid.c_str()) != nullptr;
}

void ConversationPortAdapter::AddIncomingLine(const std::string& jid, const std::string& text)
{
    // A JID with no conversation drops the line without any error.
    if (Conversation* conversation = ConversationManager::Instance().FindConversation(jid.c_str()))
        conversation->AddLine(IncomingLine, text);
}

void ConversationPortAdapter::FlashConversationTab(const std::string& buddyJid)
{
    ConversationManager::Instance().FlashConversationTab(buddyJid.c_str());
}

std::string ConversationPortAdapter::GetCurrentBuddyJid()
{
    const chat::Buddy* buddy = ConversationManager::Instance().GetCurrentBuddy();
    // An empty string means no buddy is current.
    return buddy != nullptr ? buddy->GetJid() : std::string();
}

bool ConversationPortAdapter::IsCurrentConsole(const std::string& jid)
{
    const ConversationManager& manager = ConversationManager::Instance();
    const ChatConsole* console = manager.FindConsole(jid.c_str());
    // The null check keeps a missing console from counting as current when there is also no
    // current console.
    return console != nullptr && console == manager.GetCurrentConsole();
}

void ChatConsolePortAdapter::AddWorldLine(const std::string& text)
{
    if (ChatConsole* console = ConversationManager::Instance().GetWorldConsole())
        console->AddText(SystemLine, text);
}

void ChatConsolePortAdapter::AddCurrentLine(const std::string& text)
{
    if (ChatConsole* console = ConversationManager::Instance().GetCurrentConsole())
        console->AddText(SystemLine, text);
}

std::vector<std::string> ChatConsolePortAdapter::GetBuddyConversationJids()
{
    const ConversationManager& manager = ConversationManager::Instance();
    std::vector<std::string> jids;
    // The loop starts at index 1, so the conversation at index 0 is never reported. Conversations
    // without a buddy are skipped.
    for (int i = 1; i < manager.GetConversationCount(); ++i) {
        if (const chat::Buddy* buddy = manager.GetConversation(i)->GetBuddy())
            jids.push_back(buddy->GetJid());
    }
    return jids;
}

} // namespace korvanth::gui
