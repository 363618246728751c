/*
 * Keeps the roster's buddies in an owning vector, beside a case-folded index from each stored
 * address to its buddy and insertion order. AddBuddy and Remove update the vector, the index and
 * the count of addresses holding '/' together. Find can then probe the index with each '/'-ended
 * prefix of a key and keep the earliest-added match. The singleton is built on first use.
 */
#include "chat/BuddyList.h"

#include "chat/ChatPorts.h"
#include "platform/paths/TextRules.h"

#include <algorithm>

namespace korvanth::chat {

std::size_t BuddyList::FoldedHash::operator()(std::string_view text) const
{
    // This folding must agree with FoldedEqual: addresses equal without regard to ASCII case have
    // to hash alike for the index to find them.
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a of the ASCII-folded bytes
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        hash ^= byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool BuddyList::FoldedEqual::operator()(std::string_view a, std::string_view b) const
{
    return platform::paths::SameNameIgnoringCase(a, b);
}

BuddyList& BuddyList::Instance()
{
    static BuddyList instance;
    return instance;
}

const BuddyList::Indexed* BuddyList::Lookup(std::string_view address) const
{
    const auto found = m_index.find(address);
    return found != m_index.end() ? &found->second : nullptr;
}

Buddy* BuddyList::Find(const std::string& key) const
{
    // The stored addresses that match the key are the key itself and its
    // parts before each '/' (JidMatches); the first of them in list order
    // wins. An address without '/' can only be the part before the first.
    const std::string_view text(key);
    const std::size_t slash = text.find('/');
    const Indexed* first = Lookup(text.substr(0, slash));
    // The longer probes are skipped when no listed address holds a '/', because only such an
    // address could equal a longer prefix.
    if (slash != std::string_view::npos && m_withSlash > 0) {
        // For "a@b/c/d" the probes are "a@b" (above), then "a@b/c", then "a@b/c/d" on the pass
        // where end is npos and substr takes the whole key.
        for (std::size_t end = text.find('/', slash + 1);; end = text.find('/', end + 1)) {
            const Indexed* found = Lookup(text.substr(0, end));
            if (found != nullptr && (first == nullptr || found->order < first->order))
                first = found;
            if (end == std::string_view::npos)
                break;
        }
    }
    return first != nullptr ? first->buddy : nullptr;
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
    Buddy* added = buddy.get();
    m_buddies.push_back(std::move(buddy));
    // No listed address equals this one (Find would have matched it).
    const std::string& stored = added->GetJid();
    // An empty address is listed but never indexed, so Find cannot return that buddy.
    if (!stored.empty()) {
        // order takes m_added, which only grows, so a lower order means earlier in m_buddies even
        // after removals.
        m_index.emplace(stored, Indexed{added, m_added++});
        if (stored.find('/') != std::string::npos)
            ++m_withSlash;
    }
    return added;
}

bool BuddyList::Remove(const std::string& jid)
{
    Buddy* match = Find(jid);
    if (match == nullptr)
        return false;
    // match came from the index, so this find succeeds; the entry is erased before the vector
    // element that owns the buddy and its address.
    m_index.erase(m_index.find(std::string_view(match->GetJid())));
    if (match->GetJid().find('/') != std::string::npos)
        --m_withSlash;
    m_buddies.erase(
        std::find_if(m_buddies.begin(), m_buddies.end(), [&](const auto& buddy) { return buddy.get() == match; }));
    return true;
}

void BuddyList::RemoveAll()
{
    m_index.clear();
    m_withSlash = 0;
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
