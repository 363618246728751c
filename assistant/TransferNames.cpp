/*
 * Checks the paths and names that come from the client, makes unique remote names, and splits a
 * notification of the form "recipient~fileName~description" into its three parts.
 */
#include "assistant/TransferNames.h"

#include "platform/paths/Paths.h"

#include <random>

namespace korvanth::assistant {

namespace {

bool HasControlCharacter(const std::string& text)
{
    for (unsigned char c : text) {
        // Characters below 0x20 and DEL are refused.
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

} // namespace

bool IsSafeLocalPath(const std::string& path)
{
    if (path.empty() || HasControlCharacter(path))
        return false;
    size_t start = 0;
    // Walks each segment between '/' or '\\'; the "<=" also checks the last one, so "a/.." gives
    // "a" and then "..", which is refused.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        // Only a segment that is exactly ".." refuses the path; "..x" passes.
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return IsPlainFileName(platform::paths::GetFileNamePart(path));
}

std::string MakeUniqueRemoteName(const std::string& name)
{
    static std::random_device device;
    static const char hex[] = "0123456789abcdef";
    // One random 32-bit value, written as eight lowercase hex digits, most significant first.
    std::uint32_t value = device();
    std::string prefix(8, '0');
    for (int i = 7; i >= 0; --i) {
        prefix[i] = hex[value & 15];
        value >>= 4;
    }
    prefix += '_';
    static_assert(8 + 1 == platform::paths::SentFileNamePrefixBytes,
                  "the client holds the names it sends to this prefix");
    return prefix + name;
}

std::optional<Notification> ParseNotification(const std::string& text)
{
    const size_t first = text.find('~');
    if (first == std::string::npos)
        return std::nullopt;
    const size_t second = text.find('~', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    // E.g. "bob~a.jpg~hi" gives "bob", "a.jpg" and "hi"; any further '~' stays in the description.
    Notification n{text.substr(0, first), text.substr(first + 1, second - first - 1),
                   text.substr(second + 1)};
    if (n.recipient.empty() || n.fileName.empty() || n.description.empty())
        return std::nullopt;
    return n;
}

} // namespace korvanth::assistant
