#pragma once
// Stand-ins for the windows that the handling of incoming stanzas talks to:
// the GUI command dispatcher's roster and conversation commands, the
// conversations, the host frame and the companion link's ad side. Each call
// is printed as one line ("kind: details").

#include "chat/StanzaPorts.h"
#include "tools/korvanth-chat/PrintingPorts.h"

#include <string>
#include <vector>

namespace korvanth::chat_tool {

// Conversations by buddy JID; the last one opened is current.
class PrintingConversations : public chat::ConversationPort {
public:
    bool HasConsole(const std::string& jid) override;
    void AddIncomingLine(const std::string& jid, const std::string& text) override;
    void FlashConversationTab(const std::string& buddyJid) override;
    std::string GetCurrentBuddyJid() override { return m_current; }
    bool IsCurrentConsole(const std::string& jid) override;

    void Open(const std::string& buddyJid);
    void Close(const std::string& jid);

private:
    const std::string* Match(const std::string& jid) const;

    std::vector<std::string> m_open;
    std::string m_current;
};

// Prints every command and does what the dispatcher does with the roster
// (560) and the conversations (502, 503); the login results (101, 102) as
// PrintingGui does.
class DispatchingGui : public PrintingGui {
public:
    explicit DispatchingGui(PrintingConversations& conversations) : m_conversations(conversations) {}
    void OnCommand(short code, const char* payload, int length) override;

private:
    PrintingConversations& m_conversations;
};

class PrintingFrame : public chat::HostFramePort {
public:
    bool IsMinimised() override { return false; }
    void Restore() override;
};

class PrintingAds : public chat::AdServicePort {
public:
    void RequestAdTexture(const std::string& file, const std::string& objectId, const std::string& campaign) override;
    void SetZip(const std::string& value) override;
    void SetCountry(const std::string& value) override;
    void SetAgeGroup(const std::string& value) override;
    void SetGender(const std::string& value) override;
    void SetState(const std::string& value) override;
};

// The avatars and scenes folders below a content folder ("" = none).
class FolderContent : public FixedContent {
public:
    std::string folder;
    std::string GetAvatarsFolder() override;
    std::string GetScenesFolder() override;
};

} // namespace korvanth::chat_tool
