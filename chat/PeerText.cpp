#include "chat/PeerText.h"

#include "platform/paths/TextRules.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace korvanth::chat {

namespace {

// UTF-8 of the marks: LRI, RLI and FSI open an isolate, PDI closes one.
constexpr std::string_view FirstStrongIsolate = "\xE2\x81\xA8";
constexpr std::string_view PopDirectionalIsolate = "\xE2\x81\xA9";

// Bytes of the paragraph separator at `at` (line feed, carriage return, the
// information separators 0x1C to 0x1E, NEL and U+2029), 0 when there is none:
// the direction of text never carries over one.
std::size_t SeparatorAt(std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || c == '\r' || (c >= 0x1C && c <= 0x1E))
        return 1;
    if (text.compare(at, 2, "\xC2\x85") == 0)
        return 2;
    if (text.compare(at, 3, "\xE2\x80\xA9") == 0)
        return 3;
    return 0;
}

// +1 for a mark opening an isolate at `at`, -1 for one closing it, else 0.
int IsolateMarkAt(std::string_view text, std::size_t at)
{
    if (text.size() - at < 3 || text.compare(at, 2, "\xE2\x81") != 0)
        return 0;
    const auto last = static_cast<unsigned char>(text[at + 2]);
    if (last >= 0xA6 && last <= 0xA8)
        return 1;
    return last == 0xA9 ? -1 : 0;
}

// Appends one paragraph with its isolates balanced.
void AppendBalanced(std::string& out, std::string_view paragraph)
{
    int open = 0;
    for (std::size_t i = 0; i < paragraph.size();) {
        const int mark = IsolateMarkAt(paragraph, i);
        if (mark < 0 && open == 0) {
            i += 3; // closes nothing of this text's: it would close ours
            continue;
        }
        open += mark;
        const std::size_t length = mark != 0 ? 3 : 1;
        out.append(paragraph, i, length);
        i += length;
    }
    for (; open > 0; --open)
        out += PopDirectionalIsolate;
}

// Calls `paragraph` for each run between separators and `separator` for
// each separator, in order.
template <class Paragraph, class Separator>
void ForEachParagraph(std::string_view text, Paragraph&& paragraph, Separator&& separator)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SeparatorAt(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        paragraph(text.substr(start, i - start));
        separator(text.substr(i, length));
        i += length;
        start = i;
    }
    paragraph(text.substr(start));
}

// The length in bytes of the character starting at `at` and its code
// point; a byte that starts no well-formed character is one character of
// its own (U+FFFD).
std::pair<std::size_t, char32_t> CharacterAt(std::string_view text, std::size_t at)
{
    char32_t c = 0;
    const std::size_t length = platform::paths::DecodeUtf8(text, at, c);
    return length == 0 ? std::pair<std::size_t, char32_t>{1, 0xFFFD} : std::pair<std::size_t, char32_t>{length, c};
}

} // namespace

std::string ShortenedPeerName(std::string_view name)
{
    // The start of every character kept, and of the first one left out,
    // each with whether it extends the character before it.
    std::vector<std::pair<std::size_t, bool>> starts;
    platform::paths::CharacterJoins joins;
    std::size_t at = 0;
    while (at < name.size() && starts.size() <= ShownNameLimit) {
        const auto [length, c] = CharacterAt(name, at);
        starts.emplace_back(at, joins.Extends(c));
        at += length;
    }
    if (starts.size() <= ShownNameLimit)
        return std::string(name);
    // Back from the first character left out while it extends the one
    // before it.
    std::size_t cut = ShownNameLimit;
    while (cut > 0 && starts[cut].second)
        --cut;
    // A name that is one character with marks up to the limit keeps them.
    if (cut == 0)
        cut = ShownNameLimit;
    std::string shortened(name.substr(0, starts[cut].first));
    shortened += "...";
    return shortened;
}

std::string IsolatedPeerName(std::string_view name)
{
    return IsolatedPeerText(ShortenedPeerName(name));
}

std::string IsolatedPeerText(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 6);
    ForEachParagraph(
        text,
        [&out](std::string_view paragraph) {
            if (paragraph.empty())
                return;
            out += FirstStrongIsolate;
            AppendBalanced(out, paragraph);
            out += PopDirectionalIsolate;
        },
        [&out](std::string_view separator) { out += separator; });
    return out;
}

std::string BalancedIsolates(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachParagraph(
        text, [&out](std::string_view paragraph) { AppendBalanced(out, paragraph); },
        [&out](std::string_view separator) { out += separator; });
    return out;
}

std::string WithoutOuterIsolates(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    ForEachParagraph(
        line,
        [&out](std::string_view paragraph) {
            int open = 0; // isolates open here
            bool outerIsSystems = false; // the outermost of them
            for (std::size_t i = 0; i < paragraph.size();) {
                const int mark = IsolateMarkAt(paragraph, i);
                bool systems = false;
                if (mark > 0 && open == 0) {
                    outerIsSystems = paragraph.compare(i, FirstStrongIsolate.size(), FirstStrongIsolate) == 0;
                    systems = outerIsSystems;
                } else if (mark < 0 && open == 1) {
                    systems = outerIsSystems;
                }
                open = std::max(0, open + mark);
                const std::size_t length = mark != 0 ? 3 : 1;
                if (!systems)
                    out.append(paragraph, i, length);
                i += length;
            }
        },
        [&out](std::string_view separator) { out += separator; });
    return out;
}

} // namespace korvanth::chat
