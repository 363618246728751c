/*
 * On top of ChatFixture's fakes, these fakes record GUI commands, sounds, scene hooks,
 * conversations, the host frame and the ad service, installed through ChatPorts and StanzaPorts.
 * StanzaFixture builds a logged-in connection, wraps a CommandHandler for it in an
 * XMLCommandParser, and feeds the server's stream header once. Each test's Feed text is therefore
 * parsed as stanzas inside an open stream and dispatched to the fakes. TearDown destroys the
 * parser before the connection its handler was given, then resets the stanza ports before the base
 * fixture resets the rest.
 */
#pragma once
// Recording fakes for the handling of incoming stanzas, on top of the chat
// module's fakes, and a fixture that feeds stream text through the real
// stream parser and command handler.

#include "chat/CommandHandler.h"
#include "chat/JidMatch.h"
#include "chat/StanzaPorts.h"
#include "chat/XMLCommandParser.h"
#include "chat/XmlText.h"
#include "chat/tests/support/ChatFakes.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvanth::chat::test {

struct RecordingGui : GuiCommandPort {
    // "code" or "code:payload".
    std::vector<std::string> commands;
    // An optional hook run after each command is recorded, letting a test react, for example by
    // opening a conversation.
    std::function<void(short)> onCommand;
    void OnCommand(short code, const char* payload, int) override
    {
        std::string command = std::to_string(code);
        // A null payload records the bare code; the integer argument is ignored.
        if (payload != nullptr)
            command.append(":").append(payload);
        commands.push_back(std::move(command));
        if (onCommand)
            onCommand(code);
    }
};

struct RecordingSound : SoundPort {
    std::vector<std::string> played;
    bool PlaySoundFile(const std::string& name, bool) override
    {
        // Records every name and always reports success, ignoring the flag.
        played.push_back(name);
        return true;
    }
};

struct RecordingScene : SceneHooksPort {
    std::vector<std::string> calls;
    // Starts at 1; tests change it to steer code that reads GetCameraCuts.
    int cameraCuts = 1;
    void SetRemoteAvatarTarget(float x, float y) override
    {
        // Coordinates are recorded through FormatStreamNumber, so expected strings are written in
        // that function's number format.
        calls.push_back("target " + FormatStreamNumber(x) + " " + FormatStreamNumber(y));
    }
    void PlayRemoteEmoticon(const std::string& emotion) override { calls.push_back("emoticon " + emotion); }
    void NotifyBuddyAvatarChanged(const Buddy& buddy) override { calls.push_back("avatar " + buddy.GetJid()); }
    void UpdateConversationType(const Buddy* buddy) override
    {
        // A null buddy is recorded as "current".
        calls.push_back("convo type " + (buddy != nullptr ? buddy->GetJid() : std::string("current")));
    }
    void NotifyBuddyStatusChanged(const Buddy& buddy) override { calls.push_back("status " + buddy.GetJid()); }
    void RefreshBuddyWindow() override { calls.push_back("refresh"); }
    void StartCutCamera() override { calls.push_back("cut camera"); }
    int GetCameraCuts() override { return cameraCuts; }
    void LogOut(bool keepRoster) override { calls.push_back(keepRoster ? "log out keep roster" : "log out"); }
};

// Conversations by buddy JID; the first one opened becomes current, as the
// dispatcher's 502 does.
struct RecordingConversations : ConversationPort {
    // Lookups test each stored JID against the given one with JidMatches, in order, and the first
    // match wins.
    std::vector<std::string> open; // stored JIDs of open buddy conversations
    std::string current; // "" = world conversation
    std::vector<std::string> lines; // "jid: text"
    std::vector<std::string> flashed;
    bool HasConsole(const std::string& jid) override { return Match(jid) != nullptr; }
    void AddIncomingLine(const std::string& jid, const std::string& text) override
    {
        // Dereferences the match, so it needs an open conversation for the JID; the line is
        // recorded under the stored JID, not the one passed.
        lines.push_back(*Match(jid) + ": " + text);
    }
    void FlashConversationTab(const std::string& jid) override { flashed.push_back(jid); }
    std::string GetCurrentBuddyJid() override { return current; }
    bool IsCurrentConsole(const std::string& jid) override
    {
        // True only when the matched stored JID equals current exactly; with current empty (the
        // world conversation) no stored buddy JID is current.
        const std::string* match = Match(jid);
        return match != nullptr && *match == current;
    }
    const std::string* Match(const std::string& jid) const
    {
        for (const std::string& stored : open) {
            if (JidMatches(stored, jid))
                return &stored;
        }
        return nullptr;
    }
};

struct RecordingFrame : HostFramePort {
    bool minimised = false;
    int restores = 0;
    bool IsMinimised() override { return minimised; }
    void Restore() override
    {
        // Clears minimised as well as counting, so a later IsMinimised answers false.
        ++restores;
        minimised = false;
    }
};

struct RecordingAds : AdServicePort {
    std::vector<std::string> calls;
    void RequestAdTexture(const std::string& file, const std::string& object, const std::string& campaign) override
    {
        calls.push_back("ad " + file + "," + object + "," + campaign);
    }
    void SetZip(const std::string& v) override { calls.push_back("zip " + v); }
    void SetCountry(const std::string& v) override { calls.push_back("country " + v); }
    void SetAgeGroup(const std::string& v) override { calls.push_back("age " + v); }
    void SetGender(const std::string& v) override { calls.push_back("gender " + v); }
    void SetState(const std::string& v) override { calls.push_back("state " + v); }
};

// The real parser and handler over a connection logged in as
// alice@localhost, with every port recorded.
class StanzaFixture : public ChatFixture {
protected:
    // The stream as the server opens it, in English.
    static constexpr const char* StreamHeader =
        "<?xml version='1.0'?><stream:stream xmlns='jabber:client' from='localhost' xml:lang='en'>";

    void SetUp() override
    {
        // The base SetUp runs first so the chat ports and roster are in place before these fakes
        // and the connection are added.
        ChatFixture::SetUp();
        ChatPorts::Install(&gui);
        ChatPorts::Install(&sound);
        ChatPorts::Install(&scene);
        StanzaPorts::Install(&conversations);
        StanzaPorts::Install(&frame);
        StanzaPorts::Install(&ads);
        connection = MakeConnection();
        // The parser owns the handler, and the handler is given a raw pointer to the connection;
        // this is why TearDown resets the parser before the connection.
        parser = std::make_unique<XMLCommandParser>(std::make_unique<CommandHandler>(connection.get()));
        // Debug output from the header is wiped, so tests see only what their own stanzas cause.
        parser->Feed(StreamHeader);
        debug.clear();
    }
    void TearDown() override
    {
        parser.reset();
        connection.reset();
        StanzaPorts::ResetAll();
        ChatFixture::TearDown();
    }

    void Feed(const std::string& text) { parser->Feed(text.c_str()); }

    // A roster buddy with the given status (1 online, 2 away, 3 offline).
    Buddy* AddBuddy(const std::string& jid, const std::string& nickname, int status = 3)
    {
        // The status defaults to 3, offline, as listed above.
        Buddy* buddy = BuddyList::Instance().AddBuddy(jid, nickname);
        buddy->SetStatus(status);
        return buddy;
    }

    // Every recorded effect is forgotten.
    void ClearRecords()
    {
        // Only the records are wiped; state that steers answers, such as open and current
        // conversations, minimised or cameraCuts, is left as the test set it.
        gui.commands.clear();
        sound.played.clear();
        scene.calls.clear();
        conversations.lines.clear();
        conversations.flashed.clear();
        ads.calls.clear();
        console.world.clear();
        sockets->peer.clear();
        debug.clear();
    }

    RecordingGui gui;
    RecordingSound sound;
    RecordingScene scene;
    RecordingConversations conversations;
    RecordingFrame frame;
    RecordingAds ads;
    std::unique_ptr<JabberConnection> connection;
    std::unique_ptr<XMLCommandParser> parser;
};

} // namespace korvanth::chat::test
