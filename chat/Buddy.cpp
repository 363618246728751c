/*
 * Stores the address, then derives the buddy's gateway by matching the domain's start against
 * known prefixes without regard to case.
 */
#include "chat/Buddy.h"

#include "platform/paths/TextRules.h"

namespace korvanth::chat {

using platform::paths::StartsWithIgnoringCase;

void Buddy::SetJid(const std::string& jid)
{
    m_jid = jid;
    const std::size_t at = jid.find('@');
    // Without an '@' the domain is empty and matches no prefix, so "bob" gives transport "KOR" and
    // a native buddy.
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

} // namespace korvanth::chat
