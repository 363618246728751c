// libFuzzer target: arbitrary received text, cut into chunks at its NUL
// bytes, through the stream parser and the stanza handling, with a
// conversation with the buddy bob open and current (so that his lines,
// positions and emotions are handled too). Nothing may crash, the pending
// text never outgrows the parser's limit, and bob's lines, set apart from
// the words around them, open no isolate they do not close.

#include "chat/BuddyList.h"
#include "chat/CommandHandler.h"
#include "chat/JabberConnection.h"
#include "chat/JidMatch.h"
#include "chat/PeerText.h"
#include "chat/StanzaPorts.h"
#include "chat/XMLCommandParser.h"
#include "platform/win32/DebugOutput.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace korvanth::chat;

namespace {

// Whether every isolate `text` opens is closed in the same line and none is
// closed that was not opened.
bool IsolatesBalanced(const std::string& text)
{
    int open = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && open != 0)
            return false;
        if (text.compare(i, 2, "\xE2\x81") != 0 || i + 2 >= text.size())
            continue;
        const auto last = static_cast<unsigned char>(text[i + 2]);
        if (last >= 0xA6 && last <= 0xA8)
            ++open;
        else if (last == 0xA9 && --open < 0)
            return false;
    }
    return open == 0;
}

// A conversation with bob open and current, so that his positions, emotions
// and lines are acted on; his lines are set apart as the windows show them.
class BobsConversation final : public ConversationPort {
public:
    bool HasConsole(const std::string& jid) override { return JidMatches("bob@localhost", jid); }
    void AddIncomingLine(const std::string&, const std::string& text) override
    {
        if (!IsolatesBalanced(IsolatedPeerText(text)))
            std::abort();
    }
    void FlashConversationTab(const std::string&) override {}
    std::string GetCurrentBuddyJid() override { return "bob@localhost"; }
    bool IsCurrentConsole(const std::string& jid) override { return HasConsole(jid); }
};

struct Harness {
    Harness()
        : connection(platform::winsock::MakePosixSocketLayer())
    {
        // The connection never connects: whatever the handler answers is dropped.
        connection.SetServer("localhost");
        connection.SetCredentials("alice", "");
        platform::win32::SetDebugSink([](const std::string&) {});
        BuddyList::Instance().AddBuddy("bob@localhost", "Bob")->SetStatus(1);
        BuddyList::Instance().AddBuddy("eve@localhost", "Eve")->SetBlocked(true);
        StanzaPorts::Install(&conversation);
        parser = std::make_unique<XMLCommandParser>(std::make_unique<CommandHandler>(&connection));
    }
    BobsConversation conversation;
    JabberConnection connection;
    std::unique_ptr<XMLCommandParser> parser;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Harness harness;
    XMLCommandParser& parser = *harness.parser;
    parser.Reset();
    parser.Feed("<?xml version='1.0'?><stream:stream xmlns='jabber:client' from='localhost'>");
    std::string chunk;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            parser.Feed(chunk.c_str());
            chunk.clear();
            if (parser.GetPendingSize() > XMLCommandParser::MaxPendingBytes)
                std::abort();
            parser.TakeStreamBroken();
        } else {
            chunk += static_cast<char>(data[i]);
        }
    }
    return 0;
}
