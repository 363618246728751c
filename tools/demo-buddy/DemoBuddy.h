#pragma once
// The local demo's buddy: a chat account that behaves like a friendly
// person using the 3D client. It accepts subscriptions, shows itself with
// an avatar and the program's default scene, answers every chat line with a
// line starting "[local demo]", plays every emoticon back, walks a loop of
// its scene's walk path sending its position once a second to the user who
// last wrote to it (until someone writes, the first user seen online), and
// follows that user when the user changes scenes.

#include "chat/JabberConnection.h"
#include "tools/korvanth-chat/PrintingPorts.h"
#include "tools/korvanth-chat/StanzaAdapters.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Vector2.h"

namespace korvanth::demo_buddy {

// What the buddy sends, collected while a stanza is handled and sent after.
struct Outbox {
    std::deque<std::function<void(chat::JabberConnection&)>> pending;
    void Add(std::function<void(chat::JabberConnection&)> send) { pending.push_back(std::move(send)); }
    void Flush(chat::JabberConnection& connection);
};

// The user the buddy talks to and walks for.
struct Partner {
    std::string jid;
};

// A closed loop of points walked at a steady pace.
class Walker {
public:
    static constexpr float Speed = 90.0f; // units per second

    void SetLoop(std::vector<Tnx::Vector2> loop);
    bool HasLoop() const { return m_loop.size() >= 2; }
    // Moves on by `seconds` and returns the position.
    Tnx::Vector2 Advance(float seconds);

private:
    std::vector<Tnx::Vector2> m_loop;
    std::size_t m_next = 1;
    Tnx::Vector2 m_position = Tnx::Vector2::ZERO;
};

// Chat lines: printed, the writer becomes the partner and gets an answer.
class DemoConversations : public chat_tool::PrintingConversations {
public:
    DemoConversations(Outbox& outbox, Partner& partner) : m_outbox(outbox), m_partner(partner) {}
    void AddIncomingLine(const std::string& jid, const std::string& text) override;
    // Every buddy of the list may write at once, also one whose presence has
    // not arrived yet (a user who logs in and writes before approving the
    // buddy's request to see it): the line is taken and answered all the same.
    bool HasConsole(const std::string&) override { return true; }

private:
    Outbox& m_outbox;
    Partner& m_partner;
};

// The 3D client's hooks: emoticons played back, scene changes followed,
// the first user seen online taken as partner.
class DemoScene : public chat_tool::PrintingScene {
public:
    DemoScene(Outbox& outbox, Partner& partner, DemoConversations& conversations,
              std::function<void(const std::string& scene)> followScene)
        : m_outbox(outbox), m_partner(partner), m_conversations(conversations), m_followScene(std::move(followScene))
    {
    }
    void PlayRemoteEmoticon(const std::string& emotion) override;
    void UpdateConversationType(const chat::Buddy* buddy) override;
    void NotifyBuddyStatusChanged(const chat::Buddy& buddy) override;

private:
    Outbox& m_outbox;
    Partner& m_partner;
    DemoConversations& m_conversations;
    std::function<void(const std::string&)> m_followScene;
};

// The answer to a chat line.
std::string AnswerTo(const std::string& text);

} // namespace korvanth::demo_buddy
