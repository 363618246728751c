#include "chat/JidMatch.h"

namespace {

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool JidMatches(std::string_view storedJid, std::string_view key)
{
    if (storedJid.empty() || key.size() < storedJid.size())
        return false;
    for (std::size_t i = 0; i < storedJid.size(); ++i) {
        if (AsciiLower(storedJid[i]) != AsciiLower(key[i]))
            return false;
    }
    return key.size() == storedJid.size() || key[storedJid.size()] == '/';
}

std::string_view BareJid(std::string_view jid)
{
    const std::size_t slash = jid.find('/');
    return slash == std::string_view::npos ? jid : jid.substr(0, slash);
}
