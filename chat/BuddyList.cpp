#include "chat/BuddyList.h"

#include "chat/ChatPorts.h"
#include "chat/JidMatch.h"

#include <algorithm>

namespace korvanth::chat {

BuddyList& BuddyList::Instance()
{
    static BuddyList instance;
    return instance;
}

Buddy* BuddyList::Find(const std::string& key) const
{
    for (const auto& buddy : m_buddies) {
        if (JidMatches(buddy->GetJid(), key))
            return buddy.get();
    }
    return nullptr;
}

Buddy* BuddyList::AddBuddy(const std::string& jid, const std::string& nickname)
{
    if (Buddy* existing = Find(jid))
        return existing;
    auto buddy = std::make_unique<Buddy>();
    buddy->SetJid(jid);
    buddy->SetNickname(nickname);
    ContentPathsPort& content = ChatPorts::Content();
    buddy->SetAvatarFile(content.GetBuddyAvatarFile(jid));
    buddy->SetSceneFile(content.GetDefaultScene());
    m_buddies.push_back(std::move(buddy));
    return m_buddies.back().get();
}

bool BuddyList::Remove(const std::string& jid)
{
    const auto match = std::find_if(m_buddies.begin(), m_buddies.end(),
                                    [&](const auto& buddy) { return JidMatches(buddy->GetJid(), jid); });
    if (match == m_buddies.end())
        return false;
    m_buddies.erase(match);
    return true;
}

void BuddyList::RemoveAll()
{
    m_buddies.clear();
}

void BuddyList::SetAllStatus(int status)
{
    for (auto& buddy : m_buddies)
        buddy->SetStatus(status);
}

Buddy* BuddyList::GetBuddy(unsigned index) const
{
    return index < m_buddies.size() ? m_buddies[index].get() : nullptr;
}

} // namespace korvanth::chat
