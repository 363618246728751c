/*
 * Carries out the demo buddy's reactions: each hook first lets its printing base class print, then
 * records the partner or queues a send in the shared Outbox. Flush empties that queue later
 * against the connection. The Walker moves a point around a closed loop at Speed units per second.
 */
#include "tools/demo-buddy/DemoBuddy.h"

#include "chat/Buddy.h"
#include "chat/JidMatch.h"

namespace korvanth::demo_buddy {

void Outbox::Flush(chat::JabberConnection& connection)
{
    // Each entry leaves the queue before it runs, so a send that queues another is also sent in
    // this same loop.
    while (!pending.empty()) {
        auto send = std::move(pending.front());
        pending.pop_front();
        send(connection);
    }
}

void Walker::SetLoop(std::vector<Tnx::Vector2> loop)
{
    m_loop = std::move(loop);
    m_next = 1;
    m_position = m_loop.empty() ? Tnx::Vector2::ZERO : m_loop.front();
}

Tnx::Vector2 Walker::Advance(float seconds)
{
    if (!HasLoop())
        return m_position;
    // At Speed 90 for 1 second, 90 units: from (0,0) on the loop (0,0),(60,0),(60,80), the first
    // side uses 60 and the remaining 30 end at (60,30).
    float left = Speed * seconds;
    // Every corner of the loop at most twice: a loop of equal points ends too.
    for (std::size_t corners = 0; left > 0.0f && corners < 2 * m_loop.size(); ++corners) {
        const Tnx::Vector2 way = m_loop[m_next] - m_position;
        const float length = way.Length();
        if (length > left) {
            m_position = m_position + way * (left / length);
            break;
        }
        m_position = m_loop[m_next];
        left -= length;
        m_next = (m_next + 1) % m_loop.size();
    }
    return m_position;
}

std::string AnswerTo(const std::string& text)
{
    return "[local demo] Hello from the demo buddy! You wrote: " + text;
}

void DemoConversations::AddIncomingLine(const std::string& jid, const std::string& text)
{
    PrintingConversations::AddIncomingLine(jid, text);
    // The partner is kept as the bare JID, and the queued answer holds its own copies, so it can
    // be sent after this call returns.
    const std::string bare(chat::BareJid(jid));
    m_partner.jid = bare;
    Open(bare);
    m_outbox.Add([bare, answer = AnswerTo(text)](chat::JabberConnection& connection) {
        connection.SendChatMessage(bare.c_str(), answer);
    });
}

void DemoScene::PlayRemoteEmoticon(const std::string& emotion)
{
    PrintingScene::PlayRemoteEmoticon(emotion);
    if (m_partner.jid.empty())
        return;
    const std::string to = m_partner.jid;
    m_outbox.Add([to, emotion](chat::JabberConnection& connection) { connection.SendEmoticon(to.c_str(), emotion); });
}

void DemoScene::UpdateConversationType(const chat::Buddy* buddy)
{
    PrintingScene::UpdateConversationType(buddy);
    if (buddy == nullptr || m_partner.jid.empty() || !chat::JidMatches(buddy->GetJid(), m_partner.jid))
        return;
    if (!buddy->GetSceneFile().empty())
        m_followScene(buddy->GetSceneFile());
}

void DemoScene::NotifyBuddyStatusChanged(const chat::Buddy& buddy)
{
    PrintingScene::NotifyBuddyStatusChanged(buddy);
    // Only the first native buddy seen online becomes partner; later ones leave it unchanged.
    if (m_partner.jid.empty() && buddy.IsOnline() && buddy.IsNative()) {
        m_partner.jid = buddy.GetJid();
        m_conversations.Open(buddy.GetJid());
    }
}

} // namespace korvanth::demo_buddy
