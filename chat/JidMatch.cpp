/*
 * Matches an address text against a stored address, ignoring ASCII case, and splits an address at
 * its first '/' into the bare address and the resource.
 */
#include "chat/JidMatch.h"

#include "platform/paths/TextRules.h"

namespace korvanth::chat {

bool JidMatches(std::string_view storedJid, std::string_view key)
{
    if (storedJid.empty() || !platform::paths::StartsWithIgnoringCase(key, storedJid))
        return false;
    // The stored text must be the whole key or be followed by '/': stored "a@b" matches "a@b" and
    // "a@b/home" but not "a@bc".
    return key.size() == storedJid.size() || key[storedJid.size()] == '/';
}

std::string_view BareJid(std::string_view jid)
{
    const std::size_t slash = jid.find('/');
    return slash == std::string_view::npos ? jid : jid.substr(0, slash);
}

std::string_view JidResource(std::string_view jid)
{
    const std::size_t slash = jid.find('/');
    return slash == std::string_view::npos ? std::string_view() : jid.substr(slash + 1);
}

} // namespace korvanth::chat
