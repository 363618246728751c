// libFuzzer target: arbitrary received text, cut into chunks at its NUL
// bytes, through the stream parser and the stanza handling. Nothing may
// crash, and the pending text never outgrows the parser's limit.

#include "chat/BuddyList.h"
#include "chat/CommandHandler.h"
#include "chat/JabberConnection.h"
#include "chat/XMLCommandParser.h"
#include "platform/win32/DebugOutput.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace korvanth::chat;

namespace {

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
        parser = std::make_unique<XMLCommandParser>(std::make_unique<CommandHandler>(&connection));
    }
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
