#include "chat/Buddy.h"

#include "client/base/StringUtil.h"

namespace {

bool StartsWithNoCase(const std::string& text, std::size_t offset, const char* prefix)
{
    for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
        if (offset + i >= text.size())
            return false;
        char c = text[offset + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

void Buddy::SetJid(const std::string& jid)
{
    m_jid = jid;
    const std::size_t at = jid.find('@');
    const std::size_t domain = at == std::string::npos ? jid.size() : at + 1;
    if (StartsWithNoCase(jid, domain, "aim.")) {
        m_jid = ToLowerCase(jid);
        m_transport = "AIM";
    } else if (StartsWithNoCase(jid, domain, "icq.")) {
        m_transport = "ICQ";
    } else if (StartsWithNoCase(jid, domain, "msn.")) {
        m_transport = "MSN";
    } else {
        m_transport = "KOR";
        m_native = true;
    }
}
