#pragma once
// What the chat benchmarks share: the stream parser with the real command
// handler over a connection logged in as alice@localhost whose socket takes
// every byte, a GUI command port that files roster items the way the
// program's dispatcher does, and the reference: one bare pass of the XML
// library's SAX parser, with empty handlers, over the same bytes.

#include "chat/BuddyList.h"
#include "chat/ChatPorts.h"
#include "chat/CommandHandler.h"
#include "chat/JabberConnection.h"
#include "chat/XMLCommandParser.h"
#include "client/base/StringUtil.h"
#include "platform/winsock/Socket.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

namespace korvanth::bench {

// A socket that is connected at once and takes everything sent.
class TakingSocketLayer : public platform::winsock::SocketLayer {
public:
    std::size_t sentBytes = 0;

    int Startup() override { return 0; }
    bool Resolve(const std::string&, platform::winsock::Ipv4Address& address) override
    {
        address.networkOrder = htonl(0x7F000001);
        return true;
    }
    platform::winsock::SocketHandle Create(int& error) override
    {
        error = 0;
        return 100;
    }
    bool BindAny(platform::winsock::SocketHandle, int& error) override
    {
        error = 0;
        return true;
    }
    bool SetNonBlocking(platform::winsock::SocketHandle) override { return true; }
    bool SetReceiveBufferSize(platform::winsock::SocketHandle, int) override { return true; }
    platform::winsock::ConnectResult StartConnect(platform::winsock::SocketHandle, platform::winsock::Ipv4Address,
                                                  std::uint16_t) override
    {
        return {platform::winsock::ConnectStatus::Connected, 0};
    }
    platform::winsock::ConnectResult WaitConnect(platform::winsock::SocketHandle, double) override
    {
        return {platform::winsock::ConnectStatus::Connected, 0};
    }
    platform::winsock::IoResult Send(platform::winsock::SocketHandle, const char*, std::size_t length) override
    {
        sentBytes += length;
        return {platform::winsock::IoStatus::Done, length, 0};
    }
    platform::winsock::IoResult Receive(platform::winsock::SocketHandle, char*, std::size_t) override
    {
        return {platform::winsock::IoStatus::WouldBlock, 0, 11};
    }
    void Close(platform::winsock::SocketHandle) override {}
};

// Roster items become roster entries, as the program's dispatcher files them.
struct FilingGui : chat::GuiCommandPort {
    std::size_t commands = 0;
    void OnCommand(short code, const char* payload, int) override
    {
        ++commands;
        if (code != 560 || payload == nullptr)
            return;
        const std::vector<std::string> fields = client::SplitString(payload, ',');
        if (fields.size() >= 2)
            chat::BuddyList::Instance().AddBuddy(fields[0], fields[1]);
    }
};

// The stream parser and command handler as the program runs them; the other
// ports keep their quiet defaults.
class ChatStack {
public:
    ChatStack()
    {
        chat::ChatPorts::Install(&gui);
        auto layer = std::make_unique<TakingSocketLayer>();
        sockets = layer.get();
        connection = std::make_unique<chat::JabberConnection>(std::move(layer));
        connection->SetServer("localhost");
        connection->SetCredentials("alice", "s3cret");
        connection->SetTimeout(2.5);
        connection->Connect();
        parser = std::make_unique<chat::XMLCommandParser>(std::make_unique<chat::CommandHandler>(connection.get()));
    }
    ~ChatStack()
    {
        parser.reset();
        connection.reset();
        chat::BuddyList::Instance().RemoveAll();
        chat::ChatPorts::ResetAll();
    }

    // Each piece is one received chunk.
    void Feed(const std::vector<std::string>& pieces)
    {
        for (const std::string& piece : pieces)
            parser->Feed(piece.c_str());
    }

    FilingGui gui;
    TakingSocketLayer* sockets = nullptr;
    std::unique_ptr<chat::JabberConnection> connection;
    std::unique_ptr<chat::XMLCommandParser> parser;
};

// The text cut into pieces of `size` bytes; 0 keeps it whole.
inline std::vector<std::string> Chunks(const std::string& text, std::size_t size)
{
    if (size == 0)
        return {text};
    std::vector<std::string> pieces;
    pieces.reserve(text.size() / size + 1);
    for (std::size_t at = 0; at < text.size(); at += size)
        pieces.push_back(text.substr(at, size));
    return pieces;
}

// One pass of a bare SAX parser, set up like the stream parser's (no
// validation, namespaces or schemas), with empty handlers.
class BareSaxPass {
public:
    BareSaxPass()
    {
        xercesc::XMLPlatformUtils::Initialize();
        m_parser = std::make_unique<xercesc::SAXParser>();
        m_parser->setValidationScheme(xercesc::SAXParser::Val_Never);
        m_parser->setDoNamespaces(false);
        m_parser->setDoSchema(false);
        m_parser->setLoadExternalDTD(false);
        m_parser->setDocumentHandler(&m_handler);
        m_parser->setErrorHandler(&m_handler);
    }
    ~BareSaxPass()
    {
        m_parser.reset();
        xercesc::XMLPlatformUtils::Terminate();
    }
    void Parse(const std::string& text)
    {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "bare", false);
        m_parser->parse(source);
    }

private:
    xercesc::HandlerBase m_handler;
    std::unique_ptr<xercesc::SAXParser> m_parser;
};

} // namespace korvanth::bench
