#include "chat/Buddy.h"

#include "platform/paths/TextRules.h"

#include <algorithm>

namespace korvanth::chat {

using platform::paths::StartsWithIgnoringCase;

void Buddy::SetJid(const std::string& jid)
{
    m_jid = jid;
    const std::size_t at = jid.find('@');
    const std::string_view domain = std::string_view(jid).substr(at == std::string::npos ? jid.size() : at + 1);
    if (StartsWithIgnoringCase(domain, "aim.")) {
        m_jid = platform::paths::ToLowerCase(jid);
        m_transport = "AIM";
    } else if (StartsWithIgnoringCase(domain, "icq.")) {
        m_transport = "ICQ";
    } else if (StartsWithIgnoringCase(domain, "msn.")) {
        m_transport = "MSN";
    } else {
        m_transport = "KOR";
        m_native = true;
    }
}

void Buddy::AddResource(const std::string& resource)
{
    const auto same = [&resource](const Resource& known) { return known.name == resource; };
    if (std::find_if(m_resources.begin(), m_resources.end(), same) == m_resources.end())
        m_resources.push_back({resource, 1});
}

bool Buddy::SetResourceStatus(const std::string& resource, int status)
{
    for (Resource& known : m_resources) {
        if (known.name == resource) {
            known.status = status;
            return true;
        }
    }
    return false;
}

void Buddy::RemoveResource(const std::string& resource)
{
    std::erase_if(m_resources, [&resource](const Resource& known) { return known.name == resource; });
}

int Buddy::GetResourcesStatus() const
{
    int best = 3;
    for (const Resource& known : m_resources)
        best = std::min(best, known.status);
    return best;
}

} // namespace korvanth::chat
