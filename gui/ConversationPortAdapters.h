#pragma once
// The chat module's ports that face the conversations, answered by the
// process-wide conversation manager. The program installs them at start-up
// (chat::StanzaPorts::Install, chat::ChatPorts::Install); they hold no state
// and may be installed for the life of the process.

#include <string>
#include <vector>

#include "chat/ChatPorts.h"
#include "chat/StanzaPorts.h"

namespace korvanth::gui {

// Consoles and tabs by the JID texts of the stanza handling.
class ConversationPortAdapter final : public chat::ConversationPort {
public:
    bool HasConsole(const std::string& jid) override;
    // An incoming line (kind 1) on the console matching the JID text.
    void AddIncomingLine(const std::string& jid, const std::string& text) override;
    void FlashConversationTab(const std::string& buddyJid) override;
    std::string GetCurrentBuddyJid() override;
    bool IsCurrentConsole(const std::string& jid) override;
};

// System lines (kind 0) and the open buddy conversations.
class ChatConsolePortAdapter final : public chat::ChatConsolePort {
public:
    void AddWorldLine(const std::string& text) override;
    void AddCurrentLine(const std::string& text) override;
    // The buddies' JIDs of the conversations from index 1, in order.
    std::vector<std::string> GetBuddyConversationJids() override;
};

} // namespace korvanth::gui
